#!/usr/bin/env python3
"""A print scheduler stand-in for tests: answers IPP over HTTP on loopback as
scripted, and can stall at any step of an exchange.

Usage:
  ipp_scheduler.py [--host 127.0.0.1] [--port 0] [--script FILE]
                   [--record FILE] [--lifetime SECONDS]

On start it prints "PORT <n>" on its own line and flushes. Every connection
may carry any number of requests (HTTP/1.1 keep-alive).

Operations it knows: Get-Printer-Attributes (0x000B), answered with the
queue's printer-name (the last part of printer-uri) and printer-state,
Get-Jobs (0x000A), answered with the rule's jobs (none by default), and
CUPS-Add-Modify-Printer (0x4003), answered with status successful-ok. Any
other operation is answered with server-error-operation-not-supported. A GET
of /printers/<queue>.ppd is answered with <ppd_dir>/<queue>.ppd, or 404 when
there is no such file.

Script (JSON):
  {"rules": [RULE, ...], "default": RULE, "ppd_dir": DIR}
  Each request takes the first rule whose "op" (operation name as above, or
  absent for any) matches and that is not used up ("times").
  RULE keys:
    stall       where the exchange stops for good: "headers" (the request
                headers are read, nothing more), "continue" (no 100 Continue
                is sent to a client that waits for it; these two take the
                first request that reaches them, whatever its "op"),
                "answer" (the whole
                request is read, no answer), "half" (the answer's status line
                and headers and half its body are sent)
    delay_ms    pause before the answer
    until_file  no answer until this file exists (then as usual)
    state       printer-state to report (default 3, idle)
    jobs        for Get-Jobs: [{"id": N, "state": N, "queue": NAME,
                "user": NAME}, ...], each job's job-id, job-state,
                job-printer-uri (ending in the queue) and
                job-originating-user-name
    take_ppd    for Add-Modify-Printer: write the PPD that came with the
                request to <ppd_dir>/<queue>.ppd before the answer (or the
                stall), as the scheduler does
--record receives one line per event: "REQUEST <conn> <operation>",
"ANSWER <conn> <operation>", "STALL <conn> <where>", "TOOK <conn> <path>",
"GET <conn> <path> <status>".
"""

import json
import os
import socket
import struct
import time
import urllib.parse

import peerlib
from cupsd import ipp_attribute

OPERATIONS = {0x000B: "Get-Printer-Attributes", 0x000A: "Get-Jobs", 0x4003: "CUPS-Add-Modify-Printer"}


class Script(peerlib.RuleScript):
    def __init__(self, path=None):
        super().__init__(path)
        self.ppd_dir = ""
        if path:
            with open(path, "r", encoding="utf-8") as f:
                self.ppd_dir = json.load(f).get("ppd_dir", "")

    def pick(self, operation):
        return self.pick_first(lambda rule: rule.get("op") in (None, operation))


class Closed(Exception):
    pass


class Reader:
    def __init__(self, conn, deadline):
        self.conn = conn
        self.deadline = deadline
        self.buffer = b""

    def _more(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise Closed()
        self.conn.settimeout(min(left, 1.0))
        try:
            data = self.conn.recv(65536)
        except socket.timeout:
            return
        except OSError:
            raise Closed()
        if not data:
            raise Closed()
        self.buffer += data

    def until(self, marker):
        while marker not in self.buffer:
            self._more()
        at = self.buffer.index(marker) + len(marker)
        piece, self.buffer = self.buffer[:at], self.buffer[at:]
        return piece

    def exactly(self, count):
        while len(self.buffer) < count:
            self._more()
        piece, self.buffer = self.buffer[:count], self.buffer[count:]
        return piece


def read_body(reader, headers):
    if headers.get("transfer-encoding", "").lower() == "chunked":
        body = b""
        while True:
            size = int(reader.until(b"\r\n").strip().split(b";")[0], 16)
            if size == 0:
                reader.until(b"\r\n")
                return body
            body += reader.exactly(size)
            reader.until(b"\r\n")
    return reader.exactly(int(headers.get("content-length", "0")))


def ipp_request(body):
    """Operation id, request id, printer-uri and the bytes after the
    attributes (the document)."""
    if len(body) < 9:
        return 0, 0, "", b""
    operation, request_id = struct.unpack_from(">HI", body, 2)
    at = 8
    uri = ""
    while at < len(body):
        tag = body[at]
        at += 1
        if tag == 0x03:
            break
        if tag < 0x10:
            continue
        name_len = struct.unpack_from(">H", body, at)[0]
        name = body[at + 2:at + 2 + name_len]
        at += 2 + name_len
        value_len = struct.unpack_from(">H", body, at)[0]
        value = body[at + 2:at + 2 + value_len]
        at += 2 + value_len
        if name == b"printer-uri":
            uri = value.decode("utf-8", "replace")
    return operation, request_id, uri, body[at:]


def ipp_answer(operation, request_id, queue, rule):
    status = 0x0000 if operation in OPERATIONS else 0x0501
    body = struct.pack(">BBHI", 2, 0, status, request_id) + b"\x01"
    body += ipp_attribute(0x47, "attributes-charset", "utf-8")
    body += ipp_attribute(0x48, "attributes-natural-language", "en")
    if operation == 0x000B:
        body += b"\x04"
        body += ipp_attribute(0x42, "printer-name", queue)
        body += ipp_attribute(0x23, "printer-state", int(rule.get("state", 3)))
    if operation == 0x000A:
        for job in rule.get("jobs", []):
            body += b"\x02"
            body += ipp_attribute(0x21, "job-id", int(job["id"]))
            body += ipp_attribute(0x23, "job-state", int(job["state"]))
            body += ipp_attribute(0x45, "job-printer-uri", "ipp://localhost/printers/" + job["queue"])
            body += ipp_attribute(0x42, "job-originating-user-name", job.get("user", "someone"))
            body += ipp_attribute(0x42, "job-name", "job %d" % int(job["id"]))
    return body + b"\x03"


def get_file(conn, number, path, script, recorder):
    """Answers a GET of a queue's PPD from the script's ppd_dir."""
    name = urllib.parse.unquote(path.split("?", 1)[0])
    found = None
    if name.startswith("/printers/") and name.endswith(".ppd") and script.ppd_dir:
        queue = name[len("/printers/"):-len(".ppd")]
        candidate = os.path.join(script.ppd_dir, queue + ".ppd")
        if "/" not in queue and os.path.isfile(candidate):
            with open(candidate, "rb") as f:
                found = f.read()
    if found is None:
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    else:
        conn.sendall(("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n"
                      % len(found)).encode("ascii") + found)
    recorder.line("GET %d %s %d" % (number, name, 404 if found is None else 200))


def stall(conn, deadline):
    """Holds the connection open, reading and dropping, until the end."""
    while time.monotonic() < deadline:
        conn.settimeout(max(0.1, min(1.0, deadline - time.monotonic())))
        try:
            if not conn.recv(65536):
                return
        except socket.timeout:
            continue
        except OSError:
            return


def serve(conn, number, script, recorder, deadline):
    reader = Reader(conn, deadline)
    try:
        while True:
            head = reader.until(b"\r\n\r\n").decode("latin-1").split("\r\n")
            headers = {}
            for line in head[1:]:
                if ":" in line:
                    key, value = line.split(":", 1)
                    headers[key.strip().lower()] = value.strip()
            # Before the body the operation is not known yet: these stalls
            # take the first request that reaches them.
            expects = headers.get("expect", "").lower() == "100-continue"
            with script.lock:
                early = next((r for r in script.rules
                              if (r.get("stall") == "headers" or (r.get("stall") == "continue" and expects))
                              and ("times" not in r or r["_used"] < int(r["times"]))), None)
                if early is not None:
                    early["_used"] += 1
            if early is not None:
                recorder.line("STALL %d %s" % (number, early["stall"]))
                stall(conn, deadline)
                return
            if head[0].startswith("GET "):
                get_file(conn, number, head[0].split()[1], script, recorder)
                continue
            if expects:
                conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            body = read_body(reader, headers)
            operation, request_id, uri, document = ipp_request(body)
            name = OPERATIONS.get(operation, "0x%04X" % operation)
            recorder.line("REQUEST %d %s" % (number, name))
            rule = script.pick(name)
            queue = uri.rsplit("/", 1)[-1]
            if operation == 0x4003 and rule.get("take_ppd") and script.ppd_dir:
                path = os.path.join(script.ppd_dir, queue + ".ppd")
                with open(path, "wb") as f:
                    f.write(document)
                recorder.line("TOOK %d %s" % (number, path))
            if rule.get("stall") == "answer":
                recorder.line("STALL %d answer" % number)
                stall(conn, deadline)
                return
            while rule.get("until_file") and not os.path.exists(rule["until_file"]):
                if time.monotonic() >= deadline:
                    raise Closed()
                time.sleep(0.02)
            delay = float(rule.get("delay_ms", 0)) / 1000.0
            if delay > 0:
                time.sleep(max(0.0, min(delay, deadline - time.monotonic())))
            answer = ipp_answer(operation, request_id, queue, rule)
            http = ("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                    "Content-Length: %d\r\n\r\n" % len(answer)).encode("ascii")
            if rule.get("stall") == "half":
                conn.sendall(http + answer[:len(answer) // 2])
                recorder.line("STALL %d half" % number)
                stall(conn, deadline)
                return
            conn.sendall(http + answer)
            recorder.line("ANSWER %d %s" % (number, name))
    except (Closed, OSError, ValueError, struct.error):
        pass
    finally:
        conn.close()


if __name__ == "__main__":
    peerlib.run(__doc__.splitlines()[0], serve, Script, 16)
