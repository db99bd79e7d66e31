#!/usr/bin/env python3
"""Error-dialog service stand-in for tests: shows nothing, records requests,
answers as scripted.

Usage:
  errordialog.py [--host 127.0.0.1] [--port 0] [--script FILE] [--record FILE]
                 [--lifetime SECONDS]

  --host      loopback address to listen on (127.0.0.0/8 only)
  --port      port to listen on; 0 (default) picks a free one
  --script    JSON answer script (below); without one no request is answered
  --record    file that receives one line per event, flushed at once:
                OPEN <conn>
                SHOW <conn> <queue> <job> <code> <count>
                KILL <conn>
                BAD <conn> <bytes as hex>
                REPLY <conn> <bytes as hex>
                CLOSE <conn>
  --lifetime  seconds after which the stand-in stops by itself (default 30)

On start it prints "PORT <n>" on its own line and flushes.

Protocol (plain ASCII, no terminator):
  show request   "SHOWERROR|<queue>|<job id>|<code>|<count>" on a new connection
  reply          one byte: the user wants the job cancelled; any other length:
                 no cancel
  close request  "KILLERROR" on the connection of the message to take down

Script (JSON):
  {"rules": [RULE, ...], "default": RULE}
  The first rule whose "code" matches a show request (any code when absent)
  and whose "times" is not used up decides the answer; otherwise "default".
  RULE keys:
    code       code to match
    times      how many requests the rule answers (default: unlimited)
    reply      "cancel" (one byte), "ok" (two bytes), "none" (no answer,
               connection kept open; the default), "close" (close it)
    delay_ms   pause before the answer
"""

import argparse
import ipaddress
import json
import os
import re
import signal
import socket
import sys
import threading
import time

SHOW = re.compile(rb"^SHOWERROR\|([^|]*)\|(-?\d+)\|(-?\d+)\|(-?\d+)")
KILL = b"KILLERROR"
QUIET = 0.05


class Script:
    def __init__(self, path=None):
        self.lock = threading.Lock()
        self.rules = []
        self.default = {}
        if path:
            with open(path, "r", encoding="utf-8") as f:
                data = json.load(f)
            self.rules = [dict(r) for r in data.get("rules", [])]
            self.default = dict(data.get("default", {}))
        for rule in self.rules:
            rule["_used"] = 0

    def pick(self, code):
        with self.lock:
            for rule in self.rules:
                if "code" in rule and int(rule["code"]) != code:
                    continue
                if "times" in rule and rule["_used"] >= int(rule["times"]):
                    continue
                rule["_used"] += 1
                return rule
            return self.default


class Recorder:
    def __init__(self, path):
        self.lock = threading.Lock()
        self.file = open(path, "a", encoding="utf-8") if path else None

    def line(self, text):
        if self.file:
            with self.lock:
                self.file.write(text + "\n")
                self.file.flush()


def could_grow_into(buf):
    """Whether buf may still become a request once more bytes arrive."""
    for word in (b"SHOWERROR|", KILL):
        n = min(len(buf), len(word))
        if buf[:n] == word[:n]:
            return True
    return False


def serve(conn, number, script, recorder, deadline):
    recorder.line("OPEN %d" % number)
    buf = b""
    try:
        while time.monotonic() < deadline:
            conn.settimeout(QUIET)
            quiet = False
            try:
                piece = conn.recv(4096)
                if not piece:
                    break
                buf += piece
            except socket.timeout:
                quiet = True
            while buf:
                if buf.startswith(KILL):
                    recorder.line("KILL %d" % number)
                    buf = buf[len(KILL):]
                    continue
                m = SHOW.match(buf)
                # A request ends where its count's digits end; more digits
                # may still be on the way until the line has been quiet.
                if m and (m.end() < len(buf) or quiet):
                    buf = buf[m.end():]
                    queue = m.group(1).decode("ascii", "replace") or "-"
                    code = int(m.group(3))
                    recorder.line("SHOW %d %s %s %d %s" % (
                        number, queue, m.group(2).decode(), code, m.group(4).decode()))
                    rule = script.pick(code)
                    time.sleep(int(rule.get("delay_ms", 0)) / 1000.0)
                    reply = rule.get("reply", "none")
                    if reply == "close":
                        return
                    if reply in ("cancel", "ok"):
                        data = b"\x01" if reply == "cancel" else b"OK"
                        conn.sendall(data)
                        recorder.line("REPLY %d %s" % (number, data.hex()))
                    continue
                if m or (could_grow_into(buf) and not quiet):
                    break
                recorder.line("BAD %d %s" % (number, buf.hex()))
                buf = b""
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass
        recorder.line("CLOSE %d" % number)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Error-dialog service stand-in on loopback TCP")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script")
    parser.add_argument("--record")
    parser.add_argument("--lifetime", type=float, default=30.0)
    args = parser.parse_args(argv)

    if not ipaddress.ip_address(args.host).is_loopback:
        parser.error("--host must be a loopback address")
    lifetime = min(max(args.lifetime, 0.1), 3600.0)
    deadline = time.monotonic() + lifetime

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    script = Script(args.script)
    recorder = Recorder(args.record)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    number = 0
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        listener.settimeout(min(left, 0.5))
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        number += 1
        threading.Thread(target=serve, args=(conn, number, script, recorder, deadline),
                         daemon=True).start()
    listener.close()
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
