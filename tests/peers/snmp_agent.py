#!/usr/bin/env python3
"""SNMP version 1 agents on loopback UDP, standing in for the printers of a
network and its all-hosts group.

A request that reaches the group address is a probe: every agent answers it
from its own address (the same port), as often as its script says. A request
that reaches an agent's address is answered by that agent alone. Requests
whose community differs from the script's are not answered, as an agent
would do. Answers are GetResponse messages in BER; of a probe answer only
its sender matters, the answer to a GetRequest carries the device id as an
OCTET STRING bound to the requested object.

    --group ADDR     loopback address that takes the probes (default 127.0.0.1)
    --port N         port of the group and every agent (default: a free one)
    --script FILE    JSON:
        {"community": "gossam",
         "agents": [{"address": "127.0.0.10",
                     "probe_answers": 1,      # answers to each probe (0: silent)
                     "probe_spacing": 0.0,    # seconds between those answers
                     "probe_delay": 0.0,      # seconds before the first of them
                     "probes_from": "127.0.0.6",  # answer only probes from here
                     "device_id": "MFG:...",  # answer to a GetRequest (absent: none)
                     "raw_hex": "4d46...",    # instead: these bytes, not SNMP
                     "second_device_id": "MFG:...",  # then this answer too
                     "delay": 0.0,            # seconds before that answer
                     "answer_from": "127.0.0.99",  # send it from elsewhere
                                              # (its own address: another port)
                     "flood": {"senders": 3, "seconds": 4.0, "count": 200000}}]}
                     # after its (first) answer to a request, this many
                     # processes send that answer again and again from the
                     # agent's own address and port, each until the count
                     # or the seconds are spent
    --record FILE    one line a datagram received: "<to> <from-ip> <from-port> <hex>"
    --lifetime S     stop after S seconds in any case (default 30)

Prints "PORT <n>" once every address listens. Floods go to loopback askers
only and end with the stand-in.
"""
import argparse
import ctypes
import heapq
import ipaddress
import json
import os
import select
import signal
import socket
import struct
import time

GET_REQUEST = 0xA0
GET_NEXT_REQUEST = 0xA1
GET_RESPONSE = 0xA2
# prtGeneralConfigChanges.1 of the Printer MIB: the probe answer's binding.
PROBE_ANSWER_OID = bytes([0x2B, 0x06, 0x01, 0x02, 0x01, 0x2B, 0x05, 0x01, 0x01, 0x01, 0x01])


def ber_length(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def tlv(tag, content):
    return bytes([tag]) + ber_length(len(content)) + content


def read_tlv(data, pos):
    """(tag, content, next position); ValueError when the bytes do not hold one."""
    if pos + 2 > len(data):
        raise ValueError("short")
    tag = data[pos]
    first = data[pos + 1]
    pos += 2
    if first < 0x80:
        length = first
    else:
        count = first & 0x7F
        if count == 0 or count > 4 or pos + count > len(data):
            raise ValueError("bad length")
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    if pos + length > len(data):
        raise ValueError("past the end")
    return tag, data[pos:pos + length], pos + length


def decode(data):
    """(community, pdu tag, request-id content, requested OID content)."""
    tag, message, _ = read_tlv(data, 0)
    if tag != 0x30:
        raise ValueError("not a sequence")
    tag, version, pos = read_tlv(message, 0)
    if tag != 0x02 or version != b"\x00":
        raise ValueError("not version 1")
    tag, community, pos = read_tlv(message, pos)
    if tag != 0x04:
        raise ValueError("no community")
    pdu_tag, pdu, _ = read_tlv(message, pos)
    tag, request_id, pos = read_tlv(pdu, 0)
    if tag != 0x02:
        raise ValueError("no request-id")
    _, _, pos = read_tlv(pdu, pos)  # error-status
    _, _, pos = read_tlv(pdu, pos)  # error-index
    tag, bindings, _ = read_tlv(pdu, pos)
    tag, binding, _ = read_tlv(bindings, 0)
    tag, oid, _ = read_tlv(binding, 0)
    if tag != 0x06:
        raise ValueError("no object identifier")
    return community, pdu_tag, request_id, oid


def response(community, request_id, oid, value):
    binding = tlv(0x30, tlv(0x06, oid) + value)
    pdu = tlv(0x02, request_id) + tlv(0x02, b"\x00") + tlv(0x02, b"\x00") + tlv(0x30, binding)
    return tlv(0x30, tlv(0x02, b"\x00") + tlv(0x04, community) + tlv(GET_RESPONSE, pdu))


def batch_sender(sock, data, destination, size):
    """A function sending data to destination `size` times in one sendmmsg
    call and returning how many went, or None where there is no sendmmsg.
    A sender faster than one sendto a datagram outruns a reader in C."""
    try:
        sendmmsg = ctypes.CDLL(None, use_errno=True).sendmmsg  # libc, already loaded
    except (OSError, AttributeError):
        return None

    class IoVec(ctypes.Structure):
        _fields_ = [("base", ctypes.c_void_p), ("length", ctypes.c_size_t)]

    class MsgHdr(ctypes.Structure):
        _fields_ = [("name", ctypes.c_void_p), ("namelen", ctypes.c_uint32),
                    ("iov", ctypes.POINTER(IoVec)), ("iovlen", ctypes.c_size_t),
                    ("control", ctypes.c_void_p), ("controllen", ctypes.c_size_t),
                    ("flags", ctypes.c_int)]

    class MMsgHdr(ctypes.Structure):
        _fields_ = [("hdr", MsgHdr), ("length", ctypes.c_uint)]

    payload = ctypes.create_string_buffer(data, len(data))
    address = struct.pack("=H", socket.AF_INET) + struct.pack(">H", destination[1]) \
        + socket.inet_aton(destination[0]) + bytes(8)
    name = ctypes.create_string_buffer(address, len(address))
    iov = IoVec(ctypes.cast(payload, ctypes.c_void_p), len(data))
    messages = (MMsgHdr * size)()
    for m in messages:
        m.hdr.name = ctypes.cast(name, ctypes.c_void_p)
        m.hdr.namelen = len(address)
        m.hdr.iov = ctypes.pointer(iov)
        m.hdr.iovlen = 1
    fd = sock.fileno()

    def send(buffers=(payload, name, iov, messages)):
        # buffers: the memory the messages point into stays while send does.
        return max(sendmmsg(fd, buffers[3], size, 0), 0)
    return send


def flood(sock, data, destination, spec):
    """Processes sending data to destination again and again from sock."""
    if not ipaddress.ip_address(destination[0]).is_loopback:
        return
    seconds = min(max(float(spec.get("seconds", 1.0)), 0.0), 30.0)
    count = min(max(int(spec.get("count", 10000)), 0), 10000000)
    parent = os.getpid()
    batch = 64
    send = batch_sender(sock, data, destination, batch)  # ready before the fork
    for _ in range(min(max(int(spec.get("senders", 1)), 0), 8)):
        if os.fork() != 0:
            continue
        try:
            end = time.monotonic() + seconds
            sent = 0
            while sent < count and time.monotonic() < end and os.getppid() == parent:
                # Counted by attempts: a refused batch counts too.
                sent += batch
                if send is not None:
                    send()
                    continue
                for _ in range(batch):
                    try:
                        sock.sendto(data, destination)
                    except OSError:
                        pass
        finally:
            os._exit(0)


def loopback(parser, text):
    if not ipaddress.ip_address(text).is_loopback:
        parser.error("%s is not a loopback address" % text)
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(description="SNMPv1 agents on loopback UDP")
    parser.add_argument("--group", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script")
    parser.add_argument("--record")
    parser.add_argument("--lifetime", type=float, default=30.0)
    args = parser.parse_args(argv)

    script = {}
    if args.script:
        with open(args.script, "r", encoding="utf-8") as f:
            script = json.load(f)
    community = script.get("community", "gossam").encode("latin-1")
    agents = script.get("agents", [])
    loopback(parser, args.group)
    for agent in agents:
        loopback(parser, agent["address"])
        if "answer_from" in agent:
            loopback(parser, agent["answer_from"])

    deadline = time.monotonic() + min(max(args.lifetime, 0.1), 600.0)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # flood senders need no reaping
    record = open(args.record, "a", encoding="ascii") if args.record else None

    sockets = {}

    def bound(address, port):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
        s.bind((address, port))
        return s

    # The agents share the group's port; another program may hold that port on
    # one of their addresses, so a free port is looked for a few times.
    for attempt in range(20):
        for sock in sockets.values():
            sock.close()
        sockets = {}
        try:
            group = bound(args.group, args.port)
            port = group.getsockname()[1]
            sockets[args.group] = group
            for agent in agents:
                if agent["address"] not in sockets:
                    sockets[agent["address"]] = bound(agent["address"], port)
            break
        except OSError:
            if args.port or attempt == 19:
                raise
    by_address = {agent["address"]: agent for agent in agents}
    senders = {}
    for agent in agents:
        if "answer_from" in agent and agent["answer_from"] not in senders:
            senders[agent["answer_from"]] = bound(agent["answer_from"], 0)
    print("PORT %d" % port, flush=True)

    pending = []  # (due, order, action)
    order = 0

    def later(due, action):
        nonlocal order
        order += 1
        heapq.heappush(pending, (due, order, action))

    def send(sock, data, destination, agent, flooding=True):
        sock.sendto(data, destination)
        if flooding and "flood" in agent:
            flood(sock, data, destination, agent["flood"])

    while True:
        now = time.monotonic()
        if now >= deadline:
            break
        while pending and pending[0][0] <= now:
            heapq.heappop(pending)[2]()
        wait = deadline - now
        if pending:
            wait = min(wait, max(pending[0][0] - now, 0.0))
        ready, _, _ = select.select(list(sockets.values()), [], [], min(wait, 0.2))
        for sock in ready:
            data, sender = sock.recvfrom(65536)
            address = sock.getsockname()[0]
            if record:
                record.write("%s %s %d %s\n" % (address, sender[0], sender[1], data.hex()))
                record.flush()
            try:
                got_community, pdu_tag, request_id, oid = decode(data)
            except ValueError:
                continue
            if got_community != community:
                continue
            if pdu_tag == GET_NEXT_REQUEST and sock is group:
                answer = response(community, request_id, PROBE_ANSWER_OID, tlv(0x02, b"\x00"))
                sent = 0
                floods = []
                for agent in agents:
                    if agent.get("probes_from", sender[0]) != sender[0]:
                        continue
                    spacing = float(agent.get("probe_spacing", 0.0))
                    first = float(agent.get("probe_delay", 0.0))
                    agent_sock = sockets[agent["address"]]
                    for n in range(int(agent.get("probe_answers", 1))):
                        if spacing > 0 or first > 0:
                            later(time.monotonic() + first + n * spacing,
                                  lambda s=agent_sock, d=answer, to=sender, a=agent, f=(n == 0):
                                  send(s, d, to, a, f))
                            continue
                        agent_sock.sendto(answer, sender)
                        sent += 1
                        if sent % 32 == 0:
                            time.sleep(0.002)  # let the asker keep up
                        if "flood" in agent and n == 0:
                            floods.append((agent_sock, agent))
                # Every plain answer goes out before the first flood.
                for agent_sock, agent in floods:
                    flood(agent_sock, answer, sender, agent["flood"])
            elif pdu_tag == GET_REQUEST and address in by_address:
                agent = by_address[address]
                if "raw_hex" in agent:
                    answer = bytes.fromhex(agent["raw_hex"])
                elif "device_id" in agent:
                    answer = response(community, request_id, oid,
                                      tlv(0x04, agent["device_id"].encode("latin-1")))
                else:
                    continue
                sock_out = senders[agent["answer_from"]] if "answer_from" in agent else sock
                due = time.monotonic() + float(agent.get("delay", 0.0))
                later(due, lambda s=sock_out, d=answer, to=sender, a=agent: send(s, d, to, a))
                if "second_device_id" in agent:
                    second = response(community, request_id, oid,
                                      tlv(0x04, agent["second_device_id"].encode("latin-1")))
                    later(due, lambda s=sock_out, d=second, to=sender: s.sendto(d, to))
    os._exit(0)


if __name__ == "__main__":
    main()
