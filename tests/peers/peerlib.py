"""What the loopback stand-ins share: the answer script's rule list, the
record file, the command line and the listener with its bounded lifetime.

A stand-in supplies serve(conn, number, script, recorder, deadline), run on
a thread of its own for each accepted connection, and its Script class.
"""

import argparse
import ipaddress
import json
import os
import signal
import socket
import threading
import time


class RuleScript:
    """{"rules": [RULE, ...], "default": RULE} from a JSON file; a rule with
    "times" answers that many frames at the most."""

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

    def pick_first(self, matches):
        """The first rule that matches(rule) and is not used up, else the default."""
        with self.lock:
            for rule in self.rules:
                if not matches(rule):
                    continue
                if "times" in rule and rule["_used"] >= int(rule["times"]):
                    continue
                rule["_used"] += 1
                return rule
            return self.default


class Recorder:
    """One line a event in the record file, flushed at once."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.file = open(path, "a", encoding="utf-8") if path else None

    def line(self, text):
        if self.file:
            with self.lock:
                self.file.write(text + "\n")
                self.file.flush()


def run(description, serve, script_class, backlog, argv=None):
    """Parses the common command line, listens on loopback, prints "PORT <n>"
    and serves connections until the lifetime is over; SIGTERM ends it at once."""
    parser = argparse.ArgumentParser(description=description)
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
    script = script_class(args.script)
    recorder = Recorder(args.record)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(backlog)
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
