#!/usr/bin/env python3
"""Prints through a private CUPS scheduler to the printer stand-in.

Usage:
  cups_e2e.py CASE --ppd-dir DIR --peers DIR --fixtures DIR [--filter PATH]
              [--shapes DIR] [--build-dir DIR --filter-dir DIR --model-dir DIR
              --images-dir DIR] [--keep]

CASE is one of:
  ppdcheck        cupstestppd on the model PPDs with the filter in place
  raw             one queue per model; a raw job of printer frames reaches the
                  stand-in unchanged and the job completes (no filter needed)
  print           one queue per model; a one-page raster job becomes one card
                  job at the stand-in and the job completes
  cancel_busy     a job whose card the printer keeps printing is cancelled and
                  ends within a bound, leaving no filter or backend running
  install         "cmake --install" into a staged tree (DESTDIR), the root copy
                  service started as the README's road without systemd does
                  (its log and private folder in the stage), a scheduler whose
                  ServerBin is the staged one, whose cache folder is the
                  stage's and no library path: a card prints, and the filter
                  has mapped the staged libskdxml and left its copies in the
                  cache folder; the example stripe writer is in the staged
                  bin folder; the staged ipicker-host loads the staged
                  plug-in; the service is stopped and the uninstall command of
                  the README then leaves nothing of the driver in the stage: no
                  installed file or folder, none of the filter's files in the
                  cache folder, no service log or private folder, no systemd
                  link, no udev rule
  cards_counted   a three-card job: job-media-sheets-completed 3 and a
                  page_log total of 3
  rerun_counted   a three-card job stopped after its first card, then
                  restarted (lp -H restart) and printed whole: page_log has
                  one line a run, totals 1 and 4, counted over the job's runs,
                  and job-media-sheets-completed is 4
  connection_drop the printer drops the connection after the first card: the
                  job ends stopped (abort-job does not make it aborted), its
                  message the filter's line on the card that may have been
                  printed or the backend's broken pipe, with 1 card printed
  printer_error   the printer reports a card jam while the card prints: the
                  queue's state message and reasons say so while it lasts and
                  not once the card has printed; the job's message is the
                  queue's words, never "Printer message N"
  jam_cancelled   the same jam, then the job is cancelled: the job's last
                  message is not "Printer message N" either
  stripe_data     the README's recipe, word for word as user nobody, with jobs
                  ahead: one job prints and one waits on a driver queue, one
                  waits on a queue of another driver; the intended job of
                  three cards is submitted held; the example writer, called
                  as installed (dvmagwrite on PATH), refuses while the
                  driver's jobs may start, advising a hold for the pending
                  job only and naming the user's held job apart, writes once
                  they are done, and the released job's cards alone carry
                  the tracks, each its page's
  silent, garbage, cancelled_at_printer, aborted_at_printer, printer_gone
                  a printer that fails the queue's first job in that way: the
                  job ends stopped with the filter's reason as its message,
                  never completed, the
                  queue is idle and its next job prints

The filter cases need --filter; without it they exit with status 77 (skipped).
Must run as root: cupsd runs filters and backends as user lp and accepts only
root-owned programs. Every process started here is stopped by its pid.
"""

import argparse
import json
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

# The private scheduler lives with the other stand-ins.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
from cupsd import (SYSTEM_SERVERBIN, Failure, Scheduler, log, stop_process,  # noqa: E402
                   wait_for)

SKIP = 77
MODELS = ("RK410", "RK460", "RK710", "RK760")
CARD_WIDTH, CARD_HEIGHT = 1006, 640
ACTION_ID = 77

JOB_END_BOUND = 60.0       # a normal one-card job, scheduler to stand-in and back
JOB_POLL = 0.05            # how often the scheduler's log is read for a job's end
# From `cancel` to the job gone and its processes ended. The filter notices the
# SIGTERM while it polls the job status, so a busy printer's job must end well
# before cupsd's own kill delay; a filter stuck on a silent printer is killed
# by cupsd, so that case uses a shorter delay and a bound just above it.
KILL_DELAY = 30
CANCEL_BOUND = 20.0
# A failed job: a printer that never answers costs the filter one exchange
# deadline before its card is given up.
FAULT_END_BOUND = 90.0
# The exchange deadline of the filter where a case sits through it: the
# printer that stays silent, answers garbage, goes or drops the connection.
# Room enough for a loaded machine's answers to the second, normal job.
SHORT_EXCHANGE_SECONDS = 1


# ---------------------------------------------------------------------------
# CUPS raster (version 3, uncompressed, big-endian header)

def raster_page(width, height, rgb):
    header = bytearray(1796)
    def u32(index, value):   # index counts 4-byte words after the four 64-byte strings
        struct.pack_into(">I", header, 256 + 4 * index, value)
    def f32(offset, value):
        struct.pack_into(">f", header, offset, value)
    u32(5, 300)                      # HWResolution
    u32(6, 300)
    u32(21, 1)                       # NumCopies
    u32(24, round(width * 72 / 300))   # PageSize in points
    u32(25, round(height * 72 / 300))
    u32(29, width)                   # cupsWidth
    u32(30, height)                  # cupsHeight
    u32(32, 8)                       # cupsBitsPerColor
    u32(33, 24)                      # cupsBitsPerPixel
    u32(34, width * 3)               # cupsBytesPerLine
    u32(35, 0)                       # cupsColorOrder: chunked
    u32(36, 1)                       # cupsColorSpace: RGB
    u32(41 - 0, 3)                   # cupsNumColors
    f32(428, width * 72 / 300)       # cupsPageSize
    f32(432, height * 72 / 300)
    name = b"CR80"
    header[1732:1732 + len(name)] = name   # cupsPageSizeName
    row = bytes(rgb) * width
    return bytes(header) + row * height


def write_raster(path, pages):
    with open(path, "wb") as f:
        f.write(b"RaS3")
        for page in pages:
            f.write(page)


# ---------------------------------------------------------------------------
# Printer stand-ins

class StandIn:
    """tests/peers/printer.py with an answer script and a record file. It
    starts at once; its port is waited for when first asked, so that several
    stand-ins start side by side."""

    def __init__(self, peers, script, record, lifetime):
        self.record = record
        # Only the standard library: no site start-up hooks.
        cmd = [sys.executable, "-S", os.path.join(peers, "printer.py"), "--port", "0",
               "--record", record, "--lifetime", str(lifetime)]
        if script:
            cmd += ["--script", script]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self._port = None

    @property
    def port(self):
        if self._port is None:
            self._port = self._read_port()
        return self._port

    def _read_port(self):
        deadline = time.monotonic() + 10
        line = b""
        while time.monotonic() < deadline and not line.endswith(b"\n"):
            ready, _, _ = select.select([self.proc.stdout], [], [], 0.2)
            if ready:
                piece = os.read(self.proc.stdout.fileno(), 64)
                if not piece:
                    break
                line += piece
        if not line.startswith(b"PORT "):
            raise Failure("printer stand-in did not report its port: %r" % line)
        return int(line.split()[1])

    def events(self):
        """Whole lines only: the stand-in may be writing the last one (a
        long frame's payload) while it is read."""
        try:
            with open(self.record, "r", encoding="ascii") as f:
                return [line.split() for line in f if line.endswith("\n") and line.strip()]
        except FileNotFoundError:
            return []

    def frames(self):
        """(connection, command, sub, parameter, payload bytes) in arrival order."""
        out = []
        for e in self.events():
            if e[0] == "FRAME":
                payload = b"" if e[9] == "-" else bytes.fromhex(e[9])
                out.append((int(e[1]), int(e[3]), int(e[4]), int(e[7]), payload))
        return out

    def stop(self):
        stop_process(self.proc, "printer stand-in")


# ---------------------------------------------------------------------------
# What arrived at the printer

def check_card_jobs(frames, expected_cards):
    """Checks the stand-in saw the job's road: the three status requests, then
    per card a start, the record stream as data, the end and job-status polls."""
    commands = [(c, s) for _, c, s, _, _ in frames]
    first_start = next((i for i, (c, _) in enumerate(commands) if c == 0xA0), None)
    if first_start is None:
        raise Failure("no start-action frame arrived; frames: %s" % summary(frames))
    asked = [cs for cs in commands[:first_start] if cs in ((0xA8, 6), (0xA6, 0), (0xA8, 8))]
    if asked[:3] != [(0xA8, 6), (0xA6, 0), (0xA8, 8)]:
        raise Failure("media status, configuration and cleaning count were not asked "
                      "first, in that order: %s" % summary(frames))

    cards = []
    declared = None
    data = None
    for _, command, sub, parameter, payload in frames:
        if command == 0xA0:
            if len(payload) != 4:
                raise Failure("start action carries %d payload bytes, not 4" % len(payload))
            declared = struct.unpack("<I", payload)[0]
            data = bytearray()
        elif command == 0xA1:
            if data is None:
                raise Failure("action data before any start action")
            if len(payload) > 65500:
                raise Failure("data frame of %d bytes exceeds 65,500" % len(payload))
            data += payload
        elif command == 0xA2:
            if data is None:
                raise Failure("end action without a start")
            if len(data) != declared:
                raise Failure("start announced %d bytes, %d arrived" % (declared, len(data)))
            check_record_stream(bytes(data))
            cards.append(len(data))
            data = None
        elif command == 0xA8 and sub == 2:
            if payload != struct.pack("<I", ACTION_ID):
                raise Failure("job status asked for action %r, not %d" % (payload.hex(), ACTION_ID))
    if len(cards) != expected_cards:
        raise Failure("%d card jobs arrived, %d expected" % (len(cards), expected_cards))
    if not any(c == 0xA8 and s == 2 for c, s in commands):
        raise Failure("the job status was never polled")
    return cards


def check_record_stream(data):
    at = 0
    expected_bitmap = 1
    tags = []
    while at < len(data):
        if len(data) - at < 16:
            raise Failure("record stream ends inside a header at %d" % at)
        magic, tag, _, value, length = struct.unpack_from("<4s4sHHI", data, at)
        if magic != b"HVO1":
            raise Failure("record at %d has magic %r" % (at, magic))
        tag = tag.decode("ascii", "replace")
        tags.append(tag)
        at += 16
        if tag == "BGJB":
            if at != 16 or value != 1:
                raise Failure("job begin record misplaced or numbered %d" % value)
            xml = data[at:at + length]
            if not xml.startswith(b"<?xml") or b"skd_job" not in xml:
                raise Failure("job document is not an skd_job XML text")
        elif tag == "BTMP":
            if value != expected_bitmap:
                raise Failure("bitmap record %d where %d was due" % (value, expected_bitmap))
            if data[at:at + 2] != b"BM":
                raise Failure("bitmap record %d does not hold a BMP file" % value)
            expected_bitmap += 1
        elif tag == "ENJB":
            if length != 0 or at != len(data):
                raise Failure("job end record is not the last 16 bytes")
        else:
            raise Failure("unknown record tag %r" % tag)
        at += length
    if not tags or tags[0] != "BGJB" or tags[-1] != "ENJB" or "BTMP" not in tags:
        raise Failure("record stream has the records %s" % tags)


def summary(frames):
    return " ".join("%02X/%d" % (c, s) for _, c, s, _, _ in frames[:40])


# ---------------------------------------------------------------------------
# Cases

def case_ppdcheck(args):
    root = tempfile.mkdtemp(prefix="dv-ppdroot-")
    try:
        target = os.path.join(root, SYSTEM_SERVERBIN.lstrip("/"), "filter")
        os.makedirs(target)
        shutil.copyfile(args.filter, os.path.join(target, "rastertoDv"))
        os.chmod(os.path.join(target, "rastertoDv"), 0o755)
        ppds = [os.path.join(args.ppd_dir, m + ".ppd") for m in MODELS]
        r = subprocess.run(["cupstestppd", "-R", root] + ppds, capture_output=True, text=True,
                           timeout=60)
        log(r.stdout + r.stderr)
        if r.returncode != 0:
            raise Failure("cupstestppd failed with status %d" % r.returncode)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def case_raw(args, sched, work):
    peers = []
    jobs = []
    # A status request and one data frame, as the filter would write them.
    data_payload = b"HVO1" + bytes(range(256)) * 4
    frames = (struct.pack("<4sBBBBII", b"SKC1", 0xA8, 10, 0, 0, 0, 0) +
              struct.pack("<4sBBBBII", b"SKC1", 0xA1, 0, 0, 0, 0, len(data_payload)) +
              data_payload)
    raw = os.path.join(work, "frames.bin")
    with open(raw, "wb") as f:
        f.write(frames)
    os.chmod(raw, 0o644)
    try:
        for model in MODELS:
            peers.append(StandIn(args.peers, None, os.path.join(work, model + ".rec"), 90))
        for model, peer in zip(MODELS, peers):
            sched.add_queue(model, os.path.join(args.ppd_dir, model + ".ppd"), peer.port)
            jobs.append((model, peer) + sched.submit(model, raw, ["-o", "raw"]))
        for model, peer, request, job_id in jobs:
            end = sched.wait_job_end(job_id, JOB_END_BOUND, JOB_POLL)
            if "Job completed." not in end:
                raise Failure("%s: %s" % (request, end))
            got = [(c, s, p) for _, c, s, _, p in peer.frames()]
            if got != [(0xA8, 10, b""), (0xA1, 0, data_payload)]:
                raise Failure("%s: the stand-in got %s" % (model, summary(peer.frames())))
            log("%s: raw job %s completed, frames arrived unchanged" % (model, request))
    finally:
        for peer in peers:
            peer.stop()


def make_card_raster(work):
    path = os.path.join(work, "card.ras")
    write_raster(path, [raster_page(CARD_WIDTH, CARD_HEIGHT, (200, 30, 60))])
    os.chmod(path, 0o644)
    return path


RASTER = ["-o", "document-format=application/vnd.cups-raster"]


def case_print(args, sched, work):
    raster = make_card_raster(work)
    script = os.path.join(args.fixtures, "printer_ready.json")
    peers = []
    jobs = []
    try:
        for model in MODELS:
            peers.append(StandIn(args.peers, script, os.path.join(work, model + ".rec"), 150))
        for model, peer in zip(MODELS, peers):
            sched.add_queue(model, os.path.join(args.ppd_dir, model + ".ppd"), peer.port)
            jobs.append((model, peer) + sched.submit(model, raster, RASTER))
        for model, peer, request, job_id in jobs:
            end = sched.wait_job_end(job_id, JOB_END_BOUND, JOB_POLL)
            if "Job completed." not in end:
                raise Failure("%s: %s" % (request, end))
            sizes = check_card_jobs(peer.frames(), 1)
            log("%s: %s completed, one card job of %d bytes" % (model, request, sizes[0]))
        wait_for("the job processes to end", lambda: not sched.job_processes(), 10)
    finally:
        for peer in peers:
            peer.stop()


def cancel_and_check(sched, queue, request, bound):
    started = time.monotonic()
    sched.client(["cancel", request])
    wait_for("%s to leave the queue after cancel" % request,
             lambda: not sched.active_jobs(queue), bound)
    left = bound - (time.monotonic() - started)
    try:
        wait_for("the filter and backend to end", lambda: not sched.job_processes(), max(left, 0.5))
    except Failure:
        raise Failure("still running after cancel: %s" % sched.job_processes())
    log("%s ended %.1f s after cancel" % (request, time.monotonic() - started))


def case_cancel_busy(args, sched, work):
    raster = make_card_raster(work)
    peer = StandIn(args.peers, os.path.join(args.fixtures, "printer_busy.json"),
                   os.path.join(work, "busy.rec"), 150)
    try:
        sched.add_queue("RK460", os.path.join(args.ppd_dir, "RK460.ppd"), peer.port)
        request, job_id = sched.submit("RK460", raster, RASTER)
        # Busy: the card was sent and the printer keeps reporting it in progress.
        wait_for("the card to reach the printer",
                 lambda: any(c == 0xA8 and s == 2 for _, c, s, _, _ in peer.frames()),
                 JOB_END_BOUND)
        if sched.job_end(job_id):
            raise Failure("job ended while the printer was busy: %s" % sched.job_end(job_id))
        cancel_and_check(sched, "RK460", request, CANCEL_BOUND)
        # The backend outlives the filter's SIGTERM, so the filter's cancel
        # of the printer job still reaches the printer.
        if not any(c == 0xA3 and s == 1 and p == ACTION_ID for _, c, s, p, _ in peer.frames()):
            raise Failure("the printer job was not cancelled: %s" % summary(peer.frames()[-10:]))
    finally:
        peer.stop()


def script_with(fixtures, work, name, first_rules):
    """The ready printer's script with rules for the first connection (the
    queue's first job) in front; payload files stay the fixtures'."""
    with open(os.path.join(fixtures, "printer_ready.json"), "r", encoding="utf-8") as f:
        script = json.load(f)
    script["rules"] = [dict(rule, connection=1) for rule in first_rules] + script["rules"]
    for rule in script["rules"]:
        if "payload_file" in rule:
            rule["payload_file"] = os.path.normpath(os.path.join(fixtures, rule["payload_file"]))
    path = os.path.join(work, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(script, f)
    return path


def job_state_rule(state):
    return {"command": "0xA8", "sub": 2, "action_id": ACTION_ID,
            "payload": '<?xml version="1.0"?>\n<get_job_status><action_id>%d</action_id>'
                       '<status_printing><print_state>%s</print_state></status_printing>'
                       '</get_job_status>\n' % (ACTION_ID, state)}


# A card whose end went out, then no answer: silence and a dropped
# connection look the same to the filter.
DROPPED_WORDS = ("may have been printed: the printer stopped answering, or the connection to it dropped; "
                 "check the printer before printing it again.")
# The socket backend's own line when it notices the drop first.
BROKEN_PIPE_WORDS = "Broken pipe"

# case: (rules of the first connection, job state, words of its message,
# whether the card's start goes out)
FAULTS = {
    # Its first answer never comes: the link sends nothing more, the card
    # ends without a start.
    "silent": ([{"silent": True}], "stopped", "was not printed: the printer is not answering.", False),
    # 64 bytes an answer: a header of text announcing 32 payload bytes of text.
    "garbage": ([{"raw": "GARBAGE-GARBAGE-GARBAGE-GARB \x00\x00\x00junk-junk-junk-junk-junk-junk-ju"}],
                "stopped",
                "was not printed: the printer's answer was not understood.", True),
    "cancelled_at_printer": ([job_state_rule("cancelled_by_user")], "stopped",
                             "was not printed: the job was cancelled at the printer.", True),
    "aborted_at_printer": ([job_state_rule("cancelled_by_error")], "stopped",
                           "was not printed: the job was aborted at the printer.", True),
    # The printer closes the connection when asked how the card does. The
    # socket backend notices only when it next writes to it; the filter's
    # read of the answer runs out of time first and ends the card, whose end
    # had gone out: it is whole at the printer.
    "printer_gone": ([{"command": "0xA8", "sub": 2, "close": True}], "stopped",
                     DROPPED_WORDS, True),
}


def case_fault(args, sched, work):
    rules, state, words, starts = FAULTS[args.case]
    raster = make_card_raster(work)
    script = script_with(args.fixtures, work, args.case, rules)
    peer = StandIn(args.peers, script, os.path.join(work, "fault.rec"), 300)
    try:
        sched.add_queue("RK760", os.path.join(args.ppd_dir, "RK760.ppd"), peer.port)
        request, job_id = sched.submit("RK760", raster, RASTER)
        started = time.monotonic()
        end = sched.wait_job_end(job_id, FAULT_END_BOUND, JOB_POLL)
        got_state, reasons, message = sched.job_attributes(job_id)
        log("%s ended after %.1f s: %s; state %s %s, message %r" % (
            request, time.monotonic() - started, end, got_state, reasons, message))
        if got_state != state:
            raise Failure("%s is %s, not %s" % (request, got_state, state))
        if words and words not in message:
            raise Failure("%s's message %r does not say %r" % (request, message, words))
        started_card = any(c == 0xA0 for conn, c, _, _, _ in peer.frames() if conn == 1)
        if started_card != starts:
            raise Failure("the first job %s its card" % ("never tried to start" if starts else "started"))
        wait_for("the first job's processes to end", lambda: not sched.job_processes(), 20)
        queue_state, accepting = sched.printer_attributes("RK760")
        if queue_state != "idle" or not accepting:
            raise Failure("after %s the queue is %s (accepting %s)" % (request, queue_state, accepting))

        # The next job on the same queue goes to the printer's second connection.
        request2, job2 = sched.submit("RK760", raster, RASTER)
        end2 = sched.wait_job_end(job2, JOB_END_BOUND, JOB_POLL)
        if "Job completed." not in end2:
            raise Failure("%s after the failed job: %s" % (request2, end2))
        check_card_jobs([f for f in peer.frames() if f[0] == 2], 1)
        log("%s then printed its card" % request2)
    finally:
        peer.stop()


def three_card_raster(work):
    path = os.path.join(work, "cards.ras")
    write_raster(path, [raster_page(CARD_WIDTH, CARD_HEIGHT, rgb)
                        for rgb in ((200, 30, 60), (30, 200, 60), (30, 60, 200))])
    os.chmod(path, 0o644)
    return path


def check_counted(sched, request, job_id, cards):
    """The scheduler counted this many cards for the job: its
    job-media-sheets-completed, and the total of its page_log line (CUPS 2.4
    writes one line a job, "total N", when the job ends)."""
    sheets = wait_for("the job's page_log line", lambda: sched.page_log(job_id), 10) and \
        sched.job_sheets(job_id)
    pages = sched.page_log(job_id)
    log("%s: job-media-sheets-completed %s, page_log %s" % (request, sheets, pages))
    if sheets != cards:
        raise Failure("%s: job-media-sheets-completed is %s, not %d" % (request, sheets, cards))
    # printer user job-id [date] total N ...
    totals = [line.split("] ", 1)[-1].split()[:2] for line in pages]
    if totals != [["total", str(cards)]]:
        raise Failure("%s: page_log has %s, not one line with total %d" % (request, pages, cards))


def case_cards_counted(args, sched, work):
    peer = StandIn(args.peers, os.path.join(args.fixtures, "printer_ready.json"),
                   os.path.join(work, "counted.rec"), 150)
    try:
        sched.add_queue("RK410", os.path.join(args.ppd_dir, "RK410.ppd"), peer.port)
        request, job_id = sched.submit("RK410", three_card_raster(work), RASTER)
        end = sched.wait_job_end(job_id, JOB_END_BOUND, JOB_POLL)
        if "Job completed." not in end:
            raise Failure("%s: %s" % (request, end))
        check_card_jobs(peer.frames(), 3)
        check_counted(sched, request, job_id, 3)
        # What the README tells the administrator to run, where ipptool is.
        if shutil.which("ipptool"):
            r = subprocess.run(["ipptool", "-tv", "ipp://%s/jobs/%d" % (sched.host, job_id),
                                "get-job-attributes.test"], capture_output=True, text=True, timeout=20)
            said = [line.strip() for line in r.stdout.splitlines() if "job-media-sheets-completed" in line]
            log("ipptool: %s" % said)
            if said != ["job-media-sheets-completed (integer) = 3"]:
                raise Failure("ipptool shows %s" % said)
    finally:
        peer.stop()


def page_log_totals(sched, job_id):
    """The "total N" of each page_log line of the job, in order."""
    # printer user job-id [date] total N ...
    return [int(line.split("] ", 1)[-1].split()[1]) for line in sched.page_log(job_id)
            if line.split("] ", 1)[-1].split()[:1] == ["total"]]


def case_rerun_counted(args, sched, work):
    # The first run: card 1 done, card 2 cancelled at the printer. The
    # restart goes to the printer's second connection, which prints all.
    script = script_with(args.fixtures, work, "rerun", [
        {"command": "0xA8", "sub": 2, "times": 1, "action_id": ACTION_ID, "payload_file": "job_done_ok.xml"},
        job_state_rule("cancelled_by_user")])
    peer = StandIn(args.peers, script, os.path.join(work, "rerun.rec"), 200)
    try:
        sched.add_queue("RK410", os.path.join(args.ppd_dir, "RK410.ppd"), peer.port)
        request, job_id = sched.submit("RK410", three_card_raster(work), RASTER)
        end = sched.wait_job_end(job_id, FAULT_END_BOUND, JOB_POLL)
        state = sched.job_attributes(job_id)[0]
        totals = wait_for("the first run's page_log line", lambda: page_log_totals(sched, job_id), 10)
        log("%s's first run: %s; state %s, page_log totals %s" % (request, end, state, totals))
        if state != "stopped" or totals != [1]:
            raise Failure("%s's first run: state %s, page_log totals %s, not stopped and [1]" % (
                request, state, totals))

        # As the README: the stopped job printed again, every card from the first.
        sched.client(["lp", "-i", request, "-H", "restart"])
        wait_for("the second run to end", lambda: len(page_log_totals(sched, job_id)) == 2, JOB_END_BOUND)
        totals = page_log_totals(sched, job_id)
        sheets = sched.job_sheets(job_id)
        state = sched.job_attributes(job_id)[0]
        log("%s after the restart: state %s, page_log totals %s, job-media-sheets-completed %s" % (
            request, state, totals, sheets))
        check_card_jobs([f for f in peer.frames() if f[0] == 2], 3)
        # Each line carries the job's count so far: this run's cards are its
        # total less the line before.
        if state != "completed" or totals != [1, 4] or sheets != 4:
            raise Failure("%s after the restart: state %s, page_log totals %s, job-media-sheets-completed %s; "
                          "not completed, [1, 4] and 4" % (request, state, totals, sheets))
    finally:
        peer.stop()


def case_connection_drop(args, sched, work):
    # The first card is done; asked how the second does, the printer closes
    # the connection.
    script = script_with(args.fixtures, work, "drop", [
        {"command": "0xA8", "sub": 2, "times": 1, "action_id": ACTION_ID,
         "payload_file": "job_done_ok.xml"},
        {"command": "0xA8", "sub": 2, "close": True}])
    peer = StandIn(args.peers, script, os.path.join(work, "drop.rec"), 150)
    try:
        sched.add_queue("RK460", os.path.join(args.ppd_dir, "RK460.ppd"), peer.port)
        request, job_id = sched.submit("RK460", three_card_raster(work), RASTER)
        end = sched.wait_job_end(job_id, FAULT_END_BOUND, JOB_POLL)
        state, reasons, message = sched.job_attributes(job_id)
        log("%s ended: %s; state %s %s, message %r" % (request, end, state, reasons, message))
        # As the README says: stopped, under abort-job too, with one of the
        # two messages; the filter's line never calls the printer silent alone.
        if state != "stopped":
            raise Failure("%s is %s, not stopped" % (request, state))
        if ("Card 2 (page 2) " + DROPPED_WORDS) not in message and BROKEN_PIPE_WORDS not in message:
            raise Failure("%s's message %r is neither the card's line nor the broken pipe" % (request, message))
        starts = [f for f in peer.frames() if f[1] == 0xA0]
        if len(starts) != 2:
            raise Failure("%d cards were started, not 2" % len(starts))
        check_counted(sched, request, job_id, 1)
    finally:
        peer.stop()


CARD_JAM_WORDS = "Card Jam"
CARD_JAM_REASON = "media-jam-error"


def check_job_message(sched, request, job_id, when):
    """The job's message holds the printer's words or nothing; never the
    code alone ("Printer message N"), which goes to error_log only."""
    message = sched.job_attributes(job_id)[2]
    log("%s %s: job message %r" % (request, when, message))
    if "Printer message" in message:
        raise Failure("%s %s: the job's message is %r" % (request, when, message))
    return message


def case_printer_error(args, sched, work):
    # The card jams until the test has seen the jam shown; then the jam is
    # cleared and the card prints (printer_error), or the job is cancelled
    # (jam_cancelled).
    with open(os.path.join(args.fixtures, "job_in_progress.xml"), "r", encoding="utf-8") as f:
        jammed = f.read().replace("<error_code>0</error_code>", "<error_code>4003</error_code>")
    cleared = os.path.join(work, "jam.cleared")
    script = script_with(args.fixtures, work, "jam", [
        {"command": "0xA8", "sub": 2, "until_file": cleared, "action_id": ACTION_ID, "payload": jammed}])
    peer = StandIn(args.peers, script, os.path.join(work, "jam.rec"), 150)
    try:
        sched.add_queue("RK710", os.path.join(args.ppd_dir, "RK710.ppd"), peer.port)
        request, job_id = sched.submit("RK710", make_card_raster(work), RASTER)

        def jam_shown():
            message, reasons = sched.printer_state("RK710")
            return (message, reasons) if CARD_JAM_WORDS in message and CARD_JAM_REASON in reasons \
                else None
        message, reasons = wait_for("the card jam in the queue's state", jam_shown, JOB_END_BOUND)
        log("while the card jams: message %r, reasons %s" % (message, reasons))
        if sched.job_end(job_id):
            raise Failure("%s ended while the card jammed: %s" % (request, sched.job_end(job_id)))
        lpstat = sched.client(["lpstat", "-l", "-p", "RK710"], check=False).stdout
        log("lpstat -l -p while it jams:\n%s" % lpstat.rstrip())
        if CARD_JAM_WORDS not in lpstat or CARD_JAM_REASON not in lpstat:
            raise Failure("lpstat -l -p does not show the card jam: %r" % lpstat)
        # The filter's log line for the message nobody could show has been
        # written by now (no error-dialog service here).
        wait_for("the printer message in error_log",
                 lambda: "Printer message 4003" in sched.error_log(), JOB_END_BOUND)
        if check_job_message(sched, request, job_id, "while the card jams") != message:
            raise Failure("%s: the job's message is not the queue's %r" % (request, message))

        if args.case == "jam_cancelled":
            sched.client(["cancel", request])
            end = sched.wait_job_end(job_id, CANCEL_BOUND, JOB_POLL)
            wait_for("the cancelled job's processes to end", lambda: not sched.job_processes(), CANCEL_BOUND)
            check_job_message(sched, request, job_id, "once cancelled")
            return

        # The jam is cleared at the printer: the card prints.
        with open(cleared, "w", encoding="ascii"):
            pass
        end = sched.wait_job_end(job_id, JOB_END_BOUND, JOB_POLL)
        if "Job completed." not in end:
            raise Failure("%s: %s" % (request, end))
        check_card_jobs(peer.frames(), 1)
        message, reasons = sched.printer_state("RK710")
        log("after the card printed: message %r, reasons %s" % (message, reasons))
        if CARD_JAM_WORDS in message or any(r.startswith("media-jam") for r in reasons):
            raise Failure("the card jam is still shown after the card printed: %r %s" % (message, reasons))
        if CARD_JAM_WORDS in check_job_message(sched, request, job_id, "once printed"):
            raise Failure("%s: the card jam is still the job's message once it printed" % request)
        check_counted(sched, request, job_id, 1)
    finally:
        peer.stop()


def card_documents(frames):
    """The job document (XML) of every card job, in order."""
    documents = []
    data = None
    for _, command, _, _, payload in frames:
        if command == 0xA0:
            data = bytearray()
        elif command == 0xA1 and data is not None:
            data += payload
        elif command == 0xA2 and data is not None:
            magic, tag, _, _, length = struct.unpack_from("<4s4sHHI", data, 0)
            documents.append(bytes(data[16:16 + length]).decode("utf-8", "replace") if tag == b"BGJB" else "")
            data = None
    return documents


# The intended job's three cards, one page each: the tracks of each page.
STRIPE_PAGES = (("CARD-ONE", "1111111111", ""), ("CARD-TWO", "2222222222", "TWO-THREE"),
                ("CARD-THREE", "3333333333", ""))
# The README's recipe runs as an ordinary user.
RECIPE_USER, RECIPE_GROUP = "nobody", "nogroup"


def as_user(argv, env, timeout=60):
    """A command of the recipe as the ordinary user, with only PATH, the
    scheduler and a temporary folder in its environment."""
    r = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, env=env, user=RECIPE_USER,
                       group=RECIPE_GROUP, extra_groups=[])
    said = (r.stdout + r.stderr).strip()
    log("%s: status %d: %s" % (" ".join(argv[:4]), r.returncode, said))
    return r.returncode, said


def writer_arguments():
    argv = ["dvmagwrite"]
    for page, tracks in enumerate(STRIPE_PAGES, 1):
        argv += [str(page)] + list(tracks)
    return argv


def tracks_of(document):
    """The track texts of the stripe pages that the card's document carries."""
    return [t for tracks in STRIPE_PAGES for t in tracks if t and (">%s<" % t) in document]


def case_stripe_data(args, sched, work):
    if not args.build_dir:
        raise Failure("the stripe_data case needs --build-dir (the example writer)")
    raster = make_card_raster(work)
    cards = three_card_raster(work)
    os.chmod(work, 0o1777)   # the writer's temporary files
    # The writer by the name the install gives it, from a bin folder on PATH.
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    os.chmod(bin_dir, 0o755)
    shutil.copy(os.path.join(args.build_dir, "scripts", "dvmagwrite"), os.path.join(bin_dir, "dvmagwrite"))
    os.chmod(os.path.join(bin_dir, "dvmagwrite"), 0o755)
    env = {"PATH": bin_dir + ":/usr/bin:/bin", "CUPS_SERVER": sched.host, "TMPDIR": work,
           "DV_MAGWRITER_KEY": str(sched.stripe_key)}
    # The first job's card stays in progress until the test lets it end.
    done = os.path.join(work, "ahead.done")
    script = script_with(args.fixtures, work, "ahead",
                         [{"command": "0xA8", "sub": 2, "until_file": done, "action_id": ACTION_ID,
                           "payload_file": "job_in_progress.xml"}])
    ahead = StandIn(args.peers, script, os.path.join(work, "ahead.rec"), 200)
    intended = StandIn(args.peers, os.path.join(args.fixtures, "printer_ready.json"),
                       os.path.join(work, "intended.rec"), 200)
    try:
        sched.add_queue("RK410", os.path.join(args.ppd_dir, "RK410.ppd"), ahead.port)
        sched.add_queue("RK460", os.path.join(args.ppd_dir, "RK460.ppd"), intended.port)
        # A queue of another driver (raw, no PPD), stopped: its job waits.
        sched.client(["lpadmin", "-p", "Other", "-v", "socket://127.0.0.1:9/?snmp=false", "-E"])
        sched.client(["cupsdisable", "Other"])
        other, _ = sched.submit("Other", raster, ["-o", "raw"])

        printing, printing_id = sched.submit("RK410", raster, RASTER)
        wait_for("the first job's card to reach its printer",
                 lambda: any(c == 0xA8 and s == 2 for _, c, s, _, _ in ahead.frames()), JOB_END_BOUND)
        waiting, waiting_id = sched.submit("RK410", raster, RASTER)
        # The recipe, word for word: the intended job held, then the tracks,
        # then the release.
        status, said = as_user(["lp", "-d", "RK460", "-H", "hold"] + RASTER + [cards], env)
        if status != 0 or "request id is RK460-" not in said:
            raise Failure("lp -H hold as %s: %d %r" % (RECIPE_USER, status, said))
        wanted = said.split("request id is ", 1)[1].split()[0]
        wanted_id = int(wanted.rsplit("-", 1)[1])
        if sched.job_attributes(wanted_id)[0] != "held":
            raise Failure("%s is %s, not held" % (wanted, sched.job_attributes(wanted_id)[0]))

        status, said = as_user(writer_arguments(), env)
        if status != 4:
            raise Failure("the writer wrote (status %d) while %s printed and %s waited" % (status, printing, waiting))
        # Each job with what to do: a pending one may be held, a processing
        # one never (held mid-job, its release prints it again from its
        # first card); the user's own held job is not among those to wait for.
        expected = ["job %s is processing" % printing, "cancel it (cancel %s)" % printing,
                    "send it again held (lp -d RK410 -H hold", "job %s is pending" % waiting,
                    "hold it (lp -i %s -H hold)" % waiting, "your job %s is held" % wanted,
                    "release it after writing (lp -i %s -H resume)" % wanted,
                    "once the 2 pending or processing job(s) named above"]
        refused = ["lp -i %s -H hold" % printing, "job %s is pending" % wanted, "job %s is processing" % wanted,
                   other]
        for words in expected:
            if words not in said:
                raise Failure("the writer's refusal does not say %r: %r" % (words, said))
        for words in refused:
            if words in said:
                raise Failure("the writer's refusal says %r: %r" % (words, said))

        with open(done, "w", encoding="ascii"):
            pass
        for request, job_id in ((printing, printing_id), (waiting, waiting_id)):
            end = sched.wait_job_end(job_id, JOB_END_BOUND, JOB_POLL)
            if "Job completed." not in end:
                raise Failure("%s: %s" % (request, end))

        status, said = as_user(writer_arguments(), env)
        if status != 0 or "release it after writing (lp -i %s -H resume)" % wanted not in said:
            raise Failure("the writer (status %d) with only %s held and %s on another driver's queue: %r" % (
                status, wanted, other, said))
        status, said = as_user(["lp", "-i", wanted, "-H", "resume"], env)
        if status != 0:
            raise Failure("lp -i %s -H resume as %s: %d %r" % (wanted, RECIPE_USER, status, said))
        end = sched.wait_job_end(wanted_id, JOB_END_BOUND, JOB_POLL)
        if "Job completed." not in end:
            raise Failure("%s: %s" % (wanted, end))

        expected_tracks = [[t for t in tracks if t] for tracks in STRIPE_PAGES]
        for request, peer, connection, cards_expected in ((printing, ahead, 1, 1), (waiting, ahead, 2, 1),
                                                          (wanted, intended, 1, 3)):
            frames = [f for f in peer.frames() if f[0] == connection]
            check_card_jobs(frames, cards_expected)
            got = [tracks_of(d) for d in card_documents(frames)]
            expected = expected_tracks if request == wanted else [[]]
            log("%s: card tracks %s" % (request, got))
            if got != expected:
                raise Failure("%s's cards carry %s, not %s" % (request, got, expected))
    finally:
        ahead.stop()
        intended.stop()
        key = "0x%08x" % sched.stripe_key
        subprocess.run(["ipcrm", "-M", key, "-S", key], capture_output=True, timeout=10)


def filter_pid(sched):
    return next((pid for pid, name in sched.job_processes() if name == "rastertoDv"), None)


def mapped_library(pid, name):
    """Paths of the files mapped by the process whose name holds name."""
    try:
        with open("/proc/%d/maps" % pid, "r", encoding="utf-8", errors="replace") as f:
            return sorted({line.split()[-1] for line in f if name in line})
    except OSError:
        return []


def check_installed_host(args, stage):
    """The staged ipicker-host, started as a user would (no argument, no
    library path), loads the staged plug-in and shows its window."""
    host = stage + os.path.join(args.bin_dir, "ipicker-host")
    plugin = stage + os.path.join(args.lib_dir, "libIpPicker.so")
    if not os.path.exists(plugin):
        raise Failure("no plug-in installed at %s" % plugin)
    home = tempfile.mkdtemp(prefix="dv-host-home-")
    env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    env.update({"QT_QPA_PLATFORM": "offscreen", "HOME": home, "XDG_RUNTIME_DIR": home,
                "CUPS_SERVER": os.path.join(home, "no-scheduler.sock"),
                "DV_SNMP_PROBE_TARGET": "127.0.0.1", "DV_SNMP_LOCAL_ADDRESSES": "127.0.0.1",
                "DV_SNMP_PORT": "9"})
    proc = subprocess.Popen([host], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env, cwd=home)
    try:
        def loaded():
            if proc.poll() is not None:
                raise Failure("ipicker-host ended with %d: %s" % (
                    proc.returncode, proc.stdout.read().decode("utf-8", "replace")[-2000:]))
            return mapped_library(proc.pid, "libIpPicker")
        libraries = wait_for("ipicker-host to load its plug-in", loaded, 30, 0.1)
        log("ipicker-host %d maps %s" % (proc.pid, libraries))
        if libraries != [os.path.realpath(plugin)] and libraries != [plugin]:
            raise Failure("ipicker-host mapped %s, not the staged plug-in %s" % (libraries, plugin))
    finally:
        stop_process(proc, "ipicker-host")
        shutil.rmtree(home, ignore_errors=True)


# The filter's own files in the cache folder (the README's list).
def driver_cache_files(folder):
    names = os.listdir(folder) if os.path.isdir(folder) else []
    return sorted(n for n in names if n in ("DvFilter.log", "printdata.xml", "printdata.prn", "magdata.xml")
                  or (n.startswith("DvMem_") and n.endswith(".bmp")) or n.startswith("Dv_"))


def start_service_without_systemd(args, stage):
    """As the README's road without systemd: the staged service with --port,
    its output appended to its log; here a free port and the stage's private
    folder. Returns the process and its port."""
    service_log = stage + args.service_log
    os.makedirs(os.path.dirname(service_log), exist_ok=True)
    os.makedirs(os.path.dirname((stage + args.service_run_dir).rstrip("/")), exist_ok=True)
    program = stage + os.path.join(args.sbin_dir, "dvrootcopyd")
    with open(service_log, "ab") as out:
        proc = subprocess.Popen([program, "--port", "0", "--private-dir", stage + args.service_run_dir],
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)

    def port():
        if proc.poll() is not None:
            raise Failure("dvrootcopyd ended with %d" % proc.returncode)
        with open(service_log, "r", encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("PORT "):
                    return int(line.split()[1])
        return None
    number = wait_for("dvrootcopyd to listen", port, 15, 0.05)
    socket.create_connection(("127.0.0.1", number), timeout=5).close()
    if not os.path.isdir(stage + args.service_run_dir):
        raise Failure("dvrootcopyd made no private folder %s" % (stage + args.service_run_dir))
    log("dvrootcopyd %d listens on %d, logging to %s" % (proc.pid, number, service_log))
    return proc


def uninstall_and_check(args, stage, kept_folders):
    """The README's uninstall command removes every file the staged install
    wrote, the filter's and the service's own files and every folder the
    install made; kept_folders are the folders the test itself made there."""
    manifest = os.path.join(args.build_dir, "install_manifest.txt")
    with open(manifest, "r", encoding="utf-8") as f:
        written = [stage + line.strip() for line in f if line.strip()]
    missing = [p for p in written if not os.path.lexists(p)]
    if not written or missing:
        raise Failure("the manifest lists files the staged install did not write: %s" % missing[:5])
    # As the README says: no DESTDIR again, the install's own is used.
    env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
    r = subprocess.run(["cmake", "--build", args.build_dir, "--target", "uninstall"],
                       capture_output=True, text=True, timeout=300, env=env)
    if r.returncode != 0:
        raise Failure("uninstall failed: %s" % (r.stdout + r.stderr)[-2000:])
    if "ldconfig" in r.stdout:
        raise Failure("removing a staged install refreshed the system's loader cache")
    # The scheduler of the test put its helper and backend beside the filter.
    serverbin = stage + os.path.dirname(args.filter_dir.rstrip("/"))
    ours = {os.path.join(serverbin, "daemon", "cups-exec"), os.path.join(serverbin, "backend", "socket")}
    # The scheduler's own files in its cache folder are not the driver's.
    cache = stage + args.cache_dir.rstrip("/")
    left = []
    for top, _, files in os.walk(stage):
        if top == cache or top.startswith(cache + "/"):
            continue
        left += [os.path.join(top, name) for name in files if os.path.join(top, name) not in ours]
    if left:
        raise Failure("uninstall left %s" % left)
    driver = stage + os.path.dirname(args.images_dir.rstrip("/"))
    if os.path.exists(driver):
        raise Failure("uninstall left the driver folder %s" % driver)
    cached = driver_cache_files(stage + args.cache_dir)
    if cached:
        raise Failure("uninstall left the filter's %s in the cache folder" % cached)
    for path in (stage + args.service_log, stage + args.service_run_dir):
        if os.path.lexists(path):
            raise Failure("uninstall left the service's %s" % path)
    # Only the folders the test made stay, with the folders that hold them.
    allowed = {stage}
    for folder in kept_folders:
        while folder.startswith(stage + "/") and folder not in allowed:
            allowed.add(folder)
            folder = os.path.dirname(folder)
    extra = []
    for top, dirs, names in os.walk(stage):
        if top == cache or top.startswith(cache + "/"):
            continue
        extra += [os.path.join(top, d) for d in dirs if os.path.join(top, d) not in allowed]
        extra += [os.path.join(top, n) for n in names + dirs if "dvrootcopyd" in n or n.endswith(".wants")]
    if extra:
        raise Failure("uninstall left %s" % sorted(set(extra)))
    log("uninstall removed the %d staged files, the driver's files in the cache, log and run folders "
        "and the folders the install made" % len(written))


def case_install(args):
    for option in ("build_dir", "filter_dir", "model_dir", "images_dir", "bin_dir", "sbin_dir", "lib_dir",
                   "cache_dir", "service_log", "service_run_dir", "udev_rules_dir", "udev_rule_name"):
        if not getattr(args, option):
            raise Failure("the install case needs --%s" % option.replace("_", "-"))
    stage = tempfile.mkdtemp(prefix="dv-stage-")
    os.chmod(stage, 0o755)
    sched = None
    peer = None
    service = None
    try:
        r = subprocess.run(["cmake", "--install", args.build_dir], capture_output=True, text=True,
                           env=dict(os.environ, DESTDIR=stage), timeout=300)
        if r.returncode != 0:
            raise Failure("cmake --install failed: %s" % (r.stdout + r.stderr)[-2000:])
        if "ldconfig" in r.stdout:
            raise Failure("a staged install refreshed the system's loader cache")
        if "udevadm" in r.stdout:
            raise Failure("a staged install applied its udev rule to the system's devices")
        staged = lambda path: stage + path
        rule = os.path.join(staged(args.udev_rules_dir), args.udev_rule_name)
        if not os.path.isfile(rule):
            raise Failure("no udev rule installed at %s" % rule)
        filter_dir = staged(args.filter_dir)
        if not os.access(os.path.join(filter_dir, "rastertoDv"), os.X_OK):
            raise Failure("no filter installed at %s" % filter_dir)
        # The README's stripe-data recipe calls the example writer by name.
        if not os.access(staged(os.path.join(args.bin_dir, "dvmagwrite")), os.X_OK):
            raise Failure("no stripe writer installed in %s" % staged(args.bin_dir))
        images = staged(args.images_dir)
        # The road without systemd: no systemctl, the service started by hand.
        service = start_service_without_systemd(args, stage)
        cache = staged(args.cache_dir)
        sched = Scheduler(None, None, None, KILL_DELAY, args.keep,
                          serverbin=os.path.dirname(filter_dir),
                          env={"DV_DRIVER_DIR": os.path.dirname(images) + "/"}, cache_dir=cache)
        work = os.path.join(sched.dir, "work")
        # The printer reports the card in progress until the running filter
        # has been looked at.
        looked = os.path.join(work, "filter.seen")
        script = script_with(args.fixtures, work, "install",
                             [{"command": "0xA8", "sub": 2, "until_file": looked, "action_id": ACTION_ID,
                               "payload_file": "job_in_progress.xml"}])
        peer = StandIn(args.peers, script, os.path.join(work, "install.rec"), 150)
        sched.start()
        sched.add_queue("RK410", os.path.join(staged(args.model_dir), "RK410.ppd"), peer.port)
        request, job_id = sched.submit("RK410", make_card_raster(work), RASTER)
        pid = wait_for("the filter to run", lambda: filter_pid(sched), JOB_END_BOUND, 0.05)
        # Right after its start the loader may not have mapped it yet.
        libraries = wait_for("the filter to map libskdxml",
                             lambda: mapped_library(pid, "libskdxml"), 10, 0.05)
        with open("/proc/%d/environ" % pid, "rb") as f:
            environment = f.read().split(b"\0")
        log("filter %d maps %s" % (pid, libraries))
        if not libraries or not all(p.startswith(stage + "/") for p in libraries):
            raise Failure("the filter mapped %s, not the staged library under %s" % (libraries, stage))
        if any(v.startswith(b"LD_LIBRARY_PATH=") for v in environment):
            raise Failure("the filter ran with a library path set")
        with open(looked, "w", encoding="ascii"):
            pass
        end = sched.wait_job_end(job_id, JOB_END_BOUND, JOB_POLL)
        if "Job completed." not in end:
            raise Failure("%s: %s" % (request, end))
        check_card_jobs(peer.frames(), 1)
        log("%s printed through the staged install" % request)
        cached = driver_cache_files(cache)
        for name in ("DvFilter.log", "printdata.xml", "printdata.prn", "DvMem_1.bmp"):
            if name not in cached:
                raise Failure("the filter left no %s in the cache folder (%s)" % (name, cached))
        log("the filter's files in the cache folder: %s" % cached)

        check_installed_host(args, stage)
        # As the README: the service is stopped first, then the files go.
        stop_process(service, "dvrootcopyd")
        service = None
        serverbin = os.path.dirname(filter_dir)
        uninstall_and_check(args, stage, [cache, os.path.dirname(staged(args.service_log)),
                                          os.path.dirname(staged(args.service_run_dir).rstrip("/")),
                                          os.path.join(serverbin, "daemon"), os.path.join(serverbin, "backend")])
    except Failure:
        if sched:
            sched.dump()
        raise
    finally:
        if service:
            stop_process(service, "dvrootcopyd")
        if peer:
            peer.stop()
        if sched:
            if sched.proc and sched.proc.poll() is None and sched.job_processes():
                sched.client(["cancel", "-a"], check=False)
                wait_for("leftover jobs to end", lambda: not sched.job_processes(), CANCEL_BOUND)
            sched.stop()
        if not args.keep:
            shutil.rmtree(stage, ignore_errors=True)


CASES = {
    "raw": case_raw,
    "print": case_print,
    "cancel_busy": case_cancel_busy,
    "cards_counted": case_cards_counted,
    "connection_drop": case_connection_drop,
    "rerun_counted": case_rerun_counted,
    "printer_error": case_printer_error,
    "jam_cancelled": case_printer_error,
    "stripe_data": case_stripe_data,
}
CASES.update({name: case_fault for name in FAULTS})

# Settings of the filter a case needs beside the scheduler's own.
CASE_ENV = {name: {"DV_PRINTER_TIMEOUT": str(SHORT_EXCHANGE_SECONDS)}
            for name in ("silent", "garbage", "printer_gone", "connection_drop")}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=sorted(CASES) + ["ppdcheck", "install"])
    parser.add_argument("--ppd-dir", required=True)
    parser.add_argument("--peers", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--filter", default="")
    parser.add_argument("--shapes", default="")
    parser.add_argument("--build-dir", default="", help="build tree to install from")
    parser.add_argument("--filter-dir", default="", help="where the install puts the filter")
    parser.add_argument("--model-dir", default="", help="where the install puts the PPDs")
    parser.add_argument("--images-dir", default="", help="where the install puts the shapes")
    parser.add_argument("--bin-dir", default="", help="where the install puts the programs")
    parser.add_argument("--lib-dir", default="", help="where the install puts the libraries")
    parser.add_argument("--sbin-dir", default="", help="where the install puts the root copy service")
    parser.add_argument("--cache-dir", default="", help="the scheduler's cache folder, where the filter writes")
    parser.add_argument("--service-log", default="", help="the root copy service's log without systemd")
    parser.add_argument("--service-run-dir", default="", help="the root copy service's private folder")
    parser.add_argument("--udev-rules-dir", default="", help="where the install puts the udev rule")
    parser.add_argument("--udev-rule-name", default="", help="the udev rule's file name")
    parser.add_argument("--keep", action="store_true", help="keep the scheduler's folder")
    args = parser.parse_args(argv)

    needs_filter = args.case != "raw"
    if needs_filter and not args.filter:
        log("SKIP: the filter rastertoDv is not built")
        return SKIP
    if needs_filter and not os.access(args.filter, os.X_OK):
        log("FAIL: no executable filter at %s" % args.filter)
        return 1
    if args.case == "ppdcheck":
        try:
            case_ppdcheck(args)
        except Failure as e:
            log("FAIL: %s" % e)
            return 1
        return 0
    if os.geteuid() != 0:
        log("FAIL: must run as root (cupsd runs filters as lp and accepts only root-owned ones)")
        return 1
    for tool in ("cupsd", "lpadmin", "lp", "lpstat", "cancel"):
        if shutil.which(tool) is None:
            log("FAIL: %s is missing (scripts/setup installs it)" % tool)
            return 1
    if not os.path.exists(os.path.join(SYSTEM_SERVERBIN, "backend", "socket")):
        log("FAIL: the socket backend is missing (package cups; scripts/setup installs it)")
        return 1

    if args.case == "install":
        try:
            case_install(args)
        except (Failure, subprocess.TimeoutExpired) as e:
            log("FAIL: %s" % e)
            return 1
        log("PASS: install")
        return 0

    sched = Scheduler(None, args.filter if needs_filter else None, args.shapes, KILL_DELAY, args.keep,
                      env=CASE_ENV.get(args.case))
    work = os.path.join(sched.dir, "work")
    status = 0
    try:
        sched.start()
        CASES[args.case](args, sched, work)
        log("PASS: %s" % args.case)
    except (Failure, subprocess.TimeoutExpired) as e:
        log("FAIL: %s" % e)
        sched.dump()
        status = 1
    finally:
        # Jobs still running are cancelled so that no filter outlives the test.
        if sched.proc and sched.proc.poll() is None and sched.job_processes():
            sched.client(["cancel", "-a"], check=False)
            try:
                wait_for("leftover jobs to end", lambda: not sched.job_processes(), CANCEL_BOUND)
            except Failure:
                log("leftover processes: %s" % sched.job_processes())
        sched.stop()
    return status


if __name__ == "__main__":
    sys.exit(main())
