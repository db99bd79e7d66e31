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

import re
import socket
import sys
import time

import peerlib

SHOW = re.compile(rb"^SHOWERROR\|([^|]*)\|(-?\d+)\|(-?\d+)\|(-?\d+)")
KILL = b"KILLERROR"
QUIET = 0.05


class Script(peerlib.RuleScript):
    def pick(self, code):
        return self.pick_first(lambda rule: "code" not in rule or int(rule["code"]) == code)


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
    peerlib.run("Error-dialog service stand-in on loopback TCP", serve, Script, 16, argv)


if __name__ == "__main__":
    sys.exit(main())
