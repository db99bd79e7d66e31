#!/usr/bin/env python3
"""Card printer stand-in for tests: speaks the printer's command framing on TCP.

Usage:
  printer.py [--host 127.0.0.1] [--port 0] [--script FILE] [--record FILE]
             [--lifetime SECONDS] [--quick-ack]

  --host      loopback address to listen on (127.0.0.0/8 only; default 127.0.0.1)
  --port      port to listen on; 0 (default) picks a free one
  --script    JSON answer script (below); without one every command that
              expects an answer gets a bare response header
  --record    file that receives one line per event, flushed at once:
                OPEN <conn>
                FRAME <conn> <magic> <command> <sub> <opt1> <opt2> <parameter> <length> <payload hex>
                CLOSE <conn>
              numbers are decimal; <magic> is the 4 header bytes as hex
  --lifetime  seconds after which the stand-in stops by itself (default 30)
  --quick-ack acknowledge every received segment at once instead of after
              the delayed-ACK timer: a client that writes a frame's header
              and payload separately (with Nagle) then waits no 40 ms per
              frame; off by default, as a printer's stack may delay its ACKs

On start it prints "PORT <n>" on its own line on standard output and flushes.
It serves any number of connections, one thread each, and closes each when
the client does. When an answer cannot be sent (the client reset or no longer
reads), it answers nothing more on that connection but goes on reading and
recording its frames until the connection ends. SIGTERM stops it at once.

Wire format (all little-endian):
  command frame: 16-byte header + payload
    0  4 bytes magic "SKC1"
    4  u8 command, 5 u8 sub-code, 6 u8 option 1, 7 u8 option 2
    8  u32 parameter, 12 u32 payload length
  answer: 32-byte response header + payload
    12 u8 flags, 13 u16 error code, 22 u16 printer error,
    24 u32 action id, 28 u32 payload length; other bytes 0
Commands 0xA1 (action data) and 0xA3 (cancel job) get no answer.

Script (JSON):
  {"rules": [RULE, ...], "default": RULE}
  The first rule whose "command" (and "sub", when given) matches a frame and
  whose "times" is not used up answers it; otherwise "default".
  RULE keys, all optional:
    command      number or "0xA8"
    sub          sub-code to match
    connection   number of the connection to match (the first accepted is 1)
    times        how many frames the rule answers (default: unlimited)
    payload      answer payload text (UTF-8)
    payload_file file with the payload, relative to the script
    payload_size answer payload of this many bytes of "x"
    error, printer_error, flags, action_id   response header fields
    declared_length  payload length written in the header (default: real);
                 a larger one than the payload sent leaves the client waiting
                 for bytes that never come (the connection stays open)
    after        {"command": N, "contains": TEXT}: the rule answers only once
                 a frame of that command whose payload holds TEXT has come
                 (on any connection), as a printer answers with what it was
                 sent before
    until_file   the rule answers only while this file (relative to the
                 script) does not exist: a test ends a printer condition,
                 such as a jam, once it has seen what the condition shows
    chunks       list of byte counts: the answer is sent in pieces of these
                 sizes (the rest as a last piece), pieces pause chunk_delay_ms
    chunk_delay_ms   pause between pieces (default 50)
    trickle_ms   the answer goes out one byte at a time, this many ms apart,
                 as a printer on a failing link does
    delay_ms     pause before answering
    raw          text sent as it is in place of an answer (no response header)
    silent       true: read the frame, answer nothing
    close        true: close the connection instead of answering
"""

import argparse
import os
import socket
import struct
import sys
import time

import peerlib

NO_ANSWER = (0xA1, 0xA3)
MAX_PAYLOAD = 64 * 1024 * 1024
QUICK_ACK = [False]


def parse_number(value):
    if isinstance(value, str):
        return int(value, 0)
    return int(value)


class Script(peerlib.RuleScript):
    def __init__(self, path=None):
        super().__init__(path)
        self.base = os.path.dirname(os.path.abspath(path)) if path else os.getcwd()
        # Only the frames that a rule waits for are kept.
        self.awaited = {parse_number(r["after"]["command"]) for r in self.rules if "after" in r}
        self.received = []

    def note(self, command, payload):
        """Keeps what a frame carried, for the rules with "after"."""
        if command in self.awaited:
            with self.lock:
                self.received.append((command, payload))

    def came(self, condition):
        wanted = parse_number(condition["command"])
        text = condition.get("contains", "").encode("utf-8")
        return any(c == wanted and text in p for c, p in self.received)

    def pick(self, command, sub, connection=None):
        return self.pick_first(
            lambda rule: ("command" not in rule or parse_number(rule["command"]) == command)
            and ("sub" not in rule or parse_number(rule["sub"]) == sub)
            and ("connection" not in rule or int(rule["connection"]) == connection)
            and ("after" not in rule or self.came(rule["after"]))
            and ("until_file" not in rule or not self.released(rule)))

    def released(self, rule):
        return os.path.exists(os.path.join(self.base, rule["until_file"]))

    def payload(self, rule):
        if "payload_file" in rule:
            with open(os.path.join(self.base, rule["payload_file"]), "rb") as f:
                return f.read()
        if "payload_size" in rule:
            return b"x" * int(rule["payload_size"])
        return rule.get("payload", "").encode("utf-8")


def response(rule, payload):
    declared = int(rule.get("declared_length", len(payload)))
    header = bytearray(32)
    header[12] = int(rule.get("flags", 0)) & 0xFF
    struct.pack_into("<H", header, 13, int(rule.get("error", 0)) & 0xFFFF)
    struct.pack_into("<H", header, 22, int(rule.get("printer_error", 0)) & 0xFFFF)
    struct.pack_into("<I", header, 24, int(rule.get("action_id", 0)) & 0xFFFFFFFF)
    struct.pack_into("<I", header, 28, declared & 0xFFFFFFFF)
    return bytes(header) + payload


def read_exact(conn, n):
    data = bytearray()
    while len(data) < n:
        if QUICK_ACK[0]:
            # Linux leaves quick-ACK mode by itself: set again before each read.
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        piece = conn.recv(min(n - len(data), 1 << 20))
        if not piece:
            return None
        data += piece
    return bytes(data)


def send_answer(conn, rule, answer):
    if "trickle_ms" in rule:
        pause = int(rule["trickle_ms"]) / 1000.0
        for i in range(len(answer)):
            conn.sendall(answer[i:i + 1])
            time.sleep(pause)
        return
    cuts = [int(c) for c in rule.get("chunks", [])]
    pause = int(rule.get("chunk_delay_ms", 50)) / 1000.0
    at = 0
    for size in cuts:
        conn.sendall(answer[at:at + size])
        at += size
        time.sleep(pause)
    if at < len(answer):
        conn.sendall(answer[at:])


def serve(conn, number, script, recorder, deadline):
    recorder.line("OPEN %d" % number)
    # Once an answer cannot be sent (the client reset or no longer reads),
    # frames are still taken and recorded until the connection ends, as the
    # printer does with the bytes it received.
    answering = True
    try:
        conn.settimeout(max(0.1, deadline - time.monotonic()))
        while time.monotonic() < deadline:
            header = read_exact(conn, 16)
            if header is None:
                break
            magic = header[0:4]
            command, sub, opt1, opt2 = header[4], header[5], header[6], header[7]
            parameter, length = struct.unpack_from("<II", header, 8)
            if length > MAX_PAYLOAD:
                break
            payload = read_exact(conn, length) if length else b""
            if payload is None:
                break
            recorder.line("FRAME %d %s %d %d %d %d %d %d %s" % (
                number, magic.hex(), command, sub, opt1, opt2, parameter, length,
                payload.hex() if payload else "-"))
            script.note(command, payload)
            if magic != b"SKC1" or command in NO_ANSWER or not answering:
                continue
            rule = script.pick(command, sub, number)
            if rule.get("close"):
                break
            if rule.get("silent"):
                continue
            time.sleep(int(rule.get("delay_ms", 0)) / 1000.0)
            if "raw" in rule:
                answer = rule["raw"].encode("utf-8")
            else:
                answer = response(rule, script.payload(rule))
            try:
                send_answer(conn, rule, answer)
            except OSError:
                answering = False
    except (OSError, socket.timeout):
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()
        recorder.line("CLOSE %d" % number)


def main(argv=None):
    pre = argparse.ArgumentParser(add_help=False)
    pre.add_argument("--quick-ack", action="store_true")
    mine, rest = pre.parse_known_args(argv)
    QUICK_ACK[0] = mine.quick_ack
    peerlib.run("Card printer stand-in on loopback TCP", serve, Script, 8, rest)


if __name__ == "__main__":
    sys.exit(main())
