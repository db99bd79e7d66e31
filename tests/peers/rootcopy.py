#!/usr/bin/env python3
"""Root copy service stand-in for tests: records requests, copies only into
the folder it is given, answers as scripted.

Usage:
  rootcopy.py --folder DIR [--host 127.0.0.1] [--port 0] [--script FILE]
              [--record FILE] [--lifetime SECONDS] [--quiet-ms MS]

  --folder    the only folder it copies into; a destination anywhere else
              (after resolving links) is refused, nothing is written
  --host      loopback address to listen on (127.0.0.0/8 only)
  --port      port to listen on; 0 (default) picks a free one
  --script    JSON answer script (below); without one every request is
              answered with the two bytes "OK"
  --record    file that receives one line per event, flushed at once:
                OPEN <conn>
                REQUEST <conn> <request bytes as hex>
                COPY <conn> done|refused
                REPLY <conn> <bytes as hex>
                CLOSE <conn>
  --lifetime  seconds after which the stand-in stops by itself (default 30)
  --quiet-ms  how long the client must be quiet before its request counts as
              over (default 30)

On start it prints "PORT <n>" on its own line and flushes.

Protocol: one request per connection, "<source>|<destination>" with no length,
terminator or line end; the request is over once the client has been quiet
for a moment (or has shut its side). The copy, when allowed, is made before
the reply. Whatever the reply, the client takes it as the end of the copy.

Script (JSON):
  {"rules": [RULE, ...], "default": RULE}
  Rules answer requests in order; a rule with "times" answers that many.
  RULE keys:
    reply      "bytes" (the text of "data", default "OK"), "long" (300
               bytes), "close" (close without a reply) or "silence" (no
               reply, the connection stays open until the client closes it)
    data       text of a "bytes" reply
    delay_ms   pause before the answer
"""

import argparse
import os
import shutil
import socket
import sys
import time

import peerlib

# The client sends its request in one write, which loopback delivers whole;
# the gap only has to outlast the scheduling of the two ends.
QUIET = [0.03]
LONG_REPLY = bytes((0x41 + i % 26) for i in range(300))
FOLDER = [None]


class Script(peerlib.RuleScript):
    def __init__(self, path=None):
        super().__init__(path)
        if not path:
            self.default = {"reply": "bytes", "data": "OK"}

    def pick(self):
        return self.pick_first(lambda rule: True)


def inside_folder(path):
    folder = FOLDER[0]
    target = os.path.realpath(path)
    return os.path.dirname(target) == folder or target.startswith(folder + os.sep)


def copy(request):
    source, bar, destination = request.partition(b"|")
    if not bar or not source or not destination:
        return False
    source = os.fsdecode(source)
    destination = os.fsdecode(destination)
    if not os.path.isfile(source) or not inside_folder(destination):
        return False
    try:
        shutil.copyfile(source, destination)
    except OSError:
        return False
    return True


def read_request(conn, deadline):
    request = b""
    while time.monotonic() < deadline:
        conn.settimeout(QUIET[0])
        try:
            piece = conn.recv(4096)
        except socket.timeout:
            if request:
                break
            continue
        if not piece:
            break
        request += piece
    return request


def serve(conn, number, script, recorder, deadline):
    recorder.line("OPEN %d" % number)
    try:
        request = read_request(conn, deadline)
        if not request:
            return
        recorder.line("REQUEST %d %s" % (number, request.hex()))
        recorder.line("COPY %d %s" % (number, "done" if copy(request) else "refused"))
        rule = script.pick()
        time.sleep(int(rule.get("delay_ms", 0)) / 1000.0)
        reply = rule.get("reply", "bytes")
        if reply == "close":
            return
        if reply == "silence":
            while time.monotonic() < deadline:
                conn.settimeout(0.2)
                try:
                    if not conn.recv(4096):
                        break
                except socket.timeout:
                    pass
            return
        data = LONG_REPLY if reply == "long" else str(rule.get("data", "OK")).encode()
        conn.sendall(data)
        recorder.line("REPLY %d %s" % (number, data.hex()))
        # Wait for the client to close, so it reads the reply before we do.
        conn.settimeout(2.0)
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass
        recorder.line("CLOSE %d" % number)


def main(argv=None):
    pre = argparse.ArgumentParser(add_help=False)
    pre.add_argument("--folder", required=True)
    pre.add_argument("--quiet-ms", type=float, default=30.0)
    mine, rest = pre.parse_known_args(argv)
    QUIET[0] = min(max(mine.quiet_ms, 1.0), 1000.0) / 1000.0
    FOLDER[0] = os.path.realpath(mine.folder)
    peerlib.run("Root copy service stand-in on loopback TCP", serve, Script, 16, rest)


if __name__ == "__main__":
    sys.exit(main())
