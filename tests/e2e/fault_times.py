#!/usr/bin/env python3
"""Measures what a silent, slow or garbling printer costs a print job, as an
administrator meets it: through a private CUPS scheduler (tests/peers/cupsd.py)
with the filter's default settings, against the printer stand-in.

Usage (as root, like cups_e2e.py):
  fault_times.py --filter PATH --ppd-dir DIR --peers DIR --fixtures DIR
                 [--shapes DIR] [--runs N] [--only NAME ...] [--uri-extra TEXT]

For each way of failing, a one-card job goes to a queue whose printer fails
that way; printed are the seconds from the failing request reaching the
stand-in (the first frame that it does not answer properly) to the job's
message first saying what became of the card (the filter gave it up), and to
the scheduler ending the job (the socket backend is done too), then the job's
state and its message. A probe, not a test: it asserts nothing and is not run by ctest.
"""

import argparse
import json
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cups_e2e  # noqa: E402
from cups_e2e import RASTER, StandIn, make_card_raster  # noqa: E402
from cupsd import Failure, Scheduler, log, wait_for  # noqa: E402

GARBAGE = "GARBAGE-GARBAGE-GARBAGE-GARB \x00\x00\x00junk-junk-junk-junk-junk-junk-ju"
JOB_STATUS = {"command": "0xA8", "sub": 2}
END = {"command": "0xA2"}


def ready_rules(fixtures):
    with open(os.path.join(fixtures, "printer_ready.json"), "r", encoding="utf-8") as f:
        return json.load(f)["rules"]


def every_answer(fixtures, **change):
    """The ready printer's answers, each changed the same way."""
    return [dict(rule, **change) for rule in ready_rules(fixtures)]


# name: (words for the table, first rules of the failing printer, the frame
# from which it fails: (command, sub) or None for its first)
def faults(fixtures):
    return {
        "silent": ("silent from its first request", [{"silent": True}], None),
        "slow": ("slow: one byte every 0.3 s", every_answer(fixtures, trickle_ms=300), None),
        "garbling": ("garbling: a whole answer that cannot be read", [{"raw": GARBAGE}], None),
        "partial": ("garbling: 10 bytes of an answer, then silence",
                    every_answer(fixtures, chunks=[10], chunk_delay_ms=600000), None),
        "silent_status": ("silent once the card's end went out (job status)",
                          [dict(JOB_STATUS, silent=True)], (0xA8, 2)),
        "garbled_status": ("garbling once the card's end went out (job status)",
                           [dict(JOB_STATUS, raw=GARBAGE)], (0xA8, 2)),
    }


class FirstFrame:
    """Notes, polling the stand-in's record, when a frame of a kind came."""

    def __init__(self, peer, kind):
        self.peer = peer
        self.kind = kind
        self.at = None
        self.stop = False
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stop and self.at is None:
            for _, command, sub, _, _ in self.peer.frames():
                if self.kind is None or (command, sub) == self.kind:
                    self.at = time.monotonic()
                    break
            time.sleep(0.005)

    def done(self):
        self.stop = True
        self.thread.join()
        return self.at


def measure(args, sched, work, name, fault, run):
    words, rules, kind = fault
    queue = "F%s%d" % (name.replace("_", ""), run)
    script = cups_e2e.script_with(args.fixtures, work, queue, rules)
    peer = StandIn(args.peers, script, os.path.join(work, queue + ".rec"), 900)
    try:
        if args.uri_extra:
            # As Scheduler.add_queue, with more of the socket backend's options.
            uri = "socket://127.0.0.1:%d/?snmp=false&contimeout=10%s" % (peer.port, args.uri_extra)
            sched.client(["lpadmin", "-p", queue, "-v", uri, "-P", os.path.join(args.ppd_dir, "RK760.ppd"),
                          "-E", "-o", "printer-error-policy=abort-job"])
        else:
            sched.add_queue(queue, os.path.join(args.ppd_dir, "RK760.ppd"), peer.port)
        raster = make_card_raster(work)
        first = FirstFrame(peer, kind)
        submitted = time.monotonic()
        request, job_id = sched.submit(queue, raster, RASTER)
        # When the job's message first says the card's fate (the filter gave
        # it up), and when the scheduler ends the job (the backend, too, is
        # done).
        said = None
        deadline = submitted + 600
        while not sched.job_end(job_id):
            if time.monotonic() > deadline:
                raise Failure("%s did not end within 600 s" % request)
            if said is None and "printed" in sched.job_attributes(job_id)[2]:
                said = time.monotonic()
            time.sleep(0.05)
        ended = time.monotonic()
        said = said or ended
        at = first.done()
        state, _, message = sched.job_attributes(job_id)
        if state not in ("completed", "canceled", "aborted"):
            sched.client(["cancel", str(job_id)], check=False)
        wait_for("the job's processes to end", lambda: not sched.job_processes(), 60)
        return words, (said - at) if at else None, (ended - at) if at else None, state, message
    finally:
        peer.stop()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--filter", required=True)
    parser.add_argument("--ppd-dir", required=True)
    parser.add_argument("--peers", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--shapes", default="")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--only", nargs="*", default=[])
    parser.add_argument("--uri-extra", default="",
                        help="appended to the queues' device URI, e.g. \"&waiteof=false\"")
    args = parser.parse_args(argv)
    # The stand-in reads its payload files relative to its script's folder.
    for name in ("filter", "ppd_dir", "peers", "fixtures", "shapes"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if os.geteuid() != 0:
        log("must run as root (cupsd runs filters as lp and accepts only root-owned ones)")
        return 1
    table = faults(args.fixtures)
    names = args.only or list(table)
    # The filter's own settings: its waits last real seconds.
    sched = Scheduler(None, args.filter, args.shapes, env={"DV_SLEEP_UNIT_MS": "1000"})
    work = os.path.join(sched.dir, "work")
    try:
        sched.start()
        for name in names:
            for run in range(args.runs):
                words, said, ended, state, message = measure(args, sched, work, name, table[name], run)
                print("%-55s message %6s s, job ended %6s s after the failing request; %s: %s" % (
                    words, "%.1f" % said if said is not None else "?",
                    "%.1f" % ended if ended is not None else "?", state, message), flush=True)
    except Failure as e:
        log("FAIL: %s" % e)
        sched.dump()
        return 1
    finally:
        if sched.proc and sched.proc.poll() is None and sched.job_processes():
            sched.client(["cancel", "-a"], check=False)
        sched.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
