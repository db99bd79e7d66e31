#!/usr/bin/env python3
"""Card printer stand-in for the datagram variant of the network link.

Listens on one loopback port for TCP (the host's connection check: accepted
and closed) and for UDP. Every request datagram is answered with the given
datagrams, in order. An answer datagram is a text head, a blank line and a
body:

    Sequence: <n>\\r\\n
    Content-Length: <body bytes>\\r\\n
    \\r\\n
    <body>

Sequence 1 opens an answer with the 32-byte response header (payload length,
little-endian, at byte 28), later sequences carry the rest of the payload.

    --answer SEQ:HEX   one answer datagram, repeatable: its sequence number
                       and its body in hex
    --requests N       stop after answering N requests (default 1)
    --trickle-ms N     send each answer's body one byte a datagram, N ms
                       apart, with the sequence numbers going on (the first
                       byte in sequence 1)

Without --answer every request goes unanswered: a silent printer.
    --lifetime S       stop after S seconds in any case (default 10)

Prints "PORT <n>" once it listens.
"""
import argparse
import ipaddress
import os
import select
import signal
import socket
import sys
import time


def datagram(sequence, body):
    head = "Sequence: %d\r\nContent-Length: %d\r\n\r\n" % (sequence, len(body))
    return head.encode("ascii") + body


def parse_answer(text):
    sequence, _, body = text.partition(":")
    return int(sequence), bytes.fromhex(body)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Card printer stand-in on loopback UDP")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--answer", action="append", default=[], type=parse_answer)
    parser.add_argument("--requests", type=int, default=1)
    parser.add_argument("--lifetime", type=float, default=10.0)
    parser.add_argument("--trickle-ms", type=int, default=0)
    args = parser.parse_args(argv)

    if not ipaddress.ip_address(args.host).is_loopback:
        parser.error("--host must be a loopback address")
    deadline = time.monotonic() + min(max(args.lifetime, 0.1), 600.0)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((args.host, 0))
    listener.listen(4)
    port = listener.getsockname()[1]
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind((args.host, port))
    print("PORT %d" % port, flush=True)

    answered = 0
    while answered < args.requests:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([listener, udp], [], [], min(left, 0.5))
        if listener in ready:
            conn, _ = listener.accept()
            conn.close()
        if udp in ready:
            _, sender = udp.recvfrom(65536)
            if args.trickle_ms > 0:
                whole = b"".join(body for _, body in args.answer)
                for i in range(len(whole)):
                    udp.sendto(datagram(i + 1, whole[i:i + 1]), sender)
                    time.sleep(args.trickle_ms / 1000.0)
            else:
                for sequence, body in args.answer:
                    udp.sendto(datagram(sequence, body), sender)
            answered += 1
    listener.close()
    udp.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
