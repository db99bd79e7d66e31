#!/usr/bin/env python3
"""A private CUPS scheduler on loopback for tests, as a module and as a peer.

Peer usage (must run as root; cupsd accepts only root-owned programs):
  cupsd.py --dir DIR [--filter PATH] [--shapes DIR] [--pdf-filters]
           [--lifetime SECONDS]

  --dir       folder the scheduler lives in (made when missing, mode 0755);
              it is left in place for the caller to remove
  --filter    rastertoDv to install as the queues' filter
  --shapes    folder of built-in shape bitmaps to install as the driver's images
  --pdf-filters  also install the system's PDF filters (cups-filters), so a
              PDF job reaches the queue's filter as CUPS raster
  --lifetime  seconds after which the scheduler stops by itself (default 300)

Once the scheduler answers, the peer prints "PORT <n>" on its own line and
flushes. The scheduler listens on 127.0.0.1:<n> and on the domain socket
DIR/run/cups.sock; its ServerRoot is DIR/etc (queue PPDs in DIR/etc/ppd).
Clients reach it with "-h 127.0.0.1:<n>" or "-h DIR/run/cups.sock". SIGTERM,
the end of the lifetime or the end of the parent process stops cupsd by its
pid, and then the peer.

Layout of DIR: etc/ (configuration, ppd/), spool/, cache/ (the filter's
CUPS_CACHEDIR), state/, log/ (error_log, access_log), run/, bin/ (ServerBin:
cups-exec, the socket backend, the filter), tmp/ (DV_TMP_DIR of the filter),
driver/images/ (DV_DRIVER_DIR of the filter), work/ (free for the caller).

Module use: Scheduler(...) with start(), client(), add_queue(), submit(),
job_end(), wait_job_end(), job_attributes(), job_sheets(), page_log(),
printer_attributes(), printer_state(), active_jobs(), printing(),
job_processes(), dump() and stop(); wait_for(),
free_port(), stop_process() and children_of() beside it.

Queues are added with the error policy abort-job: a job whose connection to
the printer drops is aborted, never held and sent again from its first card.
"""

import argparse
import grp
import http.client
import os
import pwd
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SYSTEM_SERVERBIN = "/usr/lib/cups"
# From a PDF to CUPS raster: pdftopdf, then whichever rasteriser is there.
PDF_FILTERS = ("pdftopdf", "gstoraster", "pdftoraster")
KILL_DELAY = 30


class Failure(Exception):
    pass


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def wait_for(what, predicate, timeout, step=0.1):
    """Polls predicate until it returns a true value or the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop_process(proc, name, grace=5.0):
    """Ends one child by its pid: SIGTERM, then SIGKILL after grace seconds."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        log("%s (pid %d) ignored SIGTERM; killing it" % (name, proc.pid))
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait(timeout=grace)
    except ProcessLookupError:
        pass


def children_of(pid):
    """Pids and command names of the processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "r", encoding="ascii", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        # pid (comm) state ppid ...
        close = stat.rfind(")")
        fields = stat[close + 2:].split()
        if len(fields) > 1 and int(fields[1]) == pid:
            found.append((int(entry), stat[stat.find("(") + 1:close]))
    return found


# IPP, as much as reading a job's and a queue's state takes.
IPP_GET_JOB_ATTRIBUTES = 0x0009
IPP_GET_PRINTER_ATTRIBUTES = 0x000B
JOB_STATES = {3: "pending", 4: "held", 5: "processing", 6: "stopped", 7: "canceled",
              8: "aborted", 9: "completed"}
PRINTER_STATES = {3: "idle", 4: "processing", 5: "stopped"}


def ipp_attribute(tag, name, value):
    if isinstance(value, int):
        value = struct.pack(">i", value)
    elif isinstance(value, str):
        value = value.encode("utf-8")
    name = name.encode("ascii")
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value


def ipp_parse(body):
    """Status code and {name: [values]} of an IPP response (integers and
    enums as int, everything else as text)."""
    if len(body) < 8:
        raise Failure("IPP response of %d bytes" % len(body))
    status = struct.unpack_from(">H", body, 2)[0]
    attributes = {}
    at = 8
    name = None
    while at < len(body):
        tag = body[at]
        at += 1
        if tag == 0x03:
            break
        if tag < 0x10:
            continue
        name_len = struct.unpack_from(">H", body, at)[0]
        at += 2
        if name_len:
            name = body[at:at + name_len].decode("ascii", "replace")
        at += name_len
        value_len = struct.unpack_from(">H", body, at)[0]
        at += 2
        raw = body[at:at + value_len]
        at += value_len
        value = struct.unpack(">i", raw)[0] if tag in (0x21, 0x23) and value_len == 4 \
            else raw.decode("utf-8", "replace")
        attributes.setdefault(name, []).append(value)
    return status, attributes


class Scheduler:
    """cupsd with everything in one folder, listening on 127.0.0.1 and a
    domain socket. A folder it makes itself is removed by stop() unless keep.
    serverbin: a ServerBin of the caller's (an installed tree) that gets
    cups-exec and the socket backend, in place of the folder's own bin/;
    env: further variables handed to the filter; pdf_filters: install the
    system's PDF filters beside it; cache_dir: the CacheDir (the filter's
    CUPS_CACHEDIR) in place of the folder's own cache/, made when missing."""

    def __init__(self, directory=None, filter_path=None, shapes=None, kill_delay=KILL_DELAY,
                 keep=False, serverbin=None, env=None, pdf_filters=False, cache_dir=None):
        self.kill_delay = kill_delay
        self.env = dict(env or {})
        self.request_id = 0
        self.keep = keep
        self.proc = None
        self.own_dir = directory is None
        self.dir = tempfile.mkdtemp(prefix="dv-cups-") if directory is None else directory
        os.makedirs(self.dir, exist_ok=True)
        os.chmod(self.dir, 0o755)
        self.port = free_port()
        self.host = "127.0.0.1:%d" % self.port
        self.socket_path = os.path.join(self.dir, "run", "cups.sock")
        # A stripe-data key of this scheduler's own: a filter of another
        # scheduler or test never takes or removes this one's segment.
        self.stripe_key = 0x30000000 | ((os.getpid() & 0x3FFFFF) << 4)
        lp_uid = pwd.getpwnam("lp").pw_uid
        lp_gid = grp.getgrnam("lp").gr_gid
        d = self.dir
        for sub in ("etc", "etc/ssl", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log",
                    "run", "bin", "bin/daemon", "bin/backend", "bin/filter", "work",
                    "tmp", "driver", "driver/images"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
            os.chmod(os.path.join(d, sub), 0o755)
        self.cache_dir = cache_dir or os.path.join(d, "cache")
        os.makedirs(self.cache_dir, exist_ok=True)
        # The filter writes its logs and scratch files as lp.
        for path in (self.cache_dir, os.path.join(d, "tmp"), os.path.join(d, "log")):
            os.chown(path, lp_uid, lp_gid)
            os.chmod(path, 0o775)
        self.serverbin = serverbin or os.path.join(d, "bin")
        for sub in ("daemon", "backend"):
            os.makedirs(os.path.join(self.serverbin, sub), exist_ok=True)
            os.chmod(os.path.join(self.serverbin, sub), 0o755)
        os.symlink(os.path.join(SYSTEM_SERVERBIN, "daemon", "cups-exec"),
                   os.path.join(self.serverbin, "daemon", "cups-exec"))
        self._install(os.path.join(SYSTEM_SERVERBIN, "backend", "socket"), "backend/socket")
        if filter_path:
            self._install(filter_path, "filter/rastertoDv")
        if pdf_filters:
            for name in PDF_FILTERS:
                source = os.path.join(SYSTEM_SERVERBIN, "filter", name)
                if os.path.exists(source):
                    self._install(source, "filter/" + name)
        if shapes and os.path.isdir(shapes):
            for name in os.listdir(shapes):
                if name.endswith(".bmp"):
                    shutil.copy(os.path.join(shapes, name), os.path.join(d, "driver", "images"))
        self._write_config()

    def _install(self, source, target):
        path = os.path.join(self.serverbin, target)
        shutil.copyfile(source, path)
        os.chown(path, 0, 0)
        os.chmod(path, 0o755)

    def _write_config(self):
        d = self.dir
        files = [
            "ServerRoot %s/etc" % d,
            "RequestRoot %s/spool" % d,
            "TempDir %s/spool/tmp" % d,
            "CacheDir %s" % self.cache_dir,
            "StateDir %s/state" % d,
            "ServerBin %s" % self.serverbin,
            "DataDir /usr/share/cups",
            "AccessLog %s/log/access_log" % d,
            "ErrorLog %s/log/error_log" % d,
            "PageLog %s/log/page_log" % d,
            "Printcap %s/state/printcap" % d,
            "ServerKeychain %s/etc/ssl" % d,
            "CreateSelfSignedCerts no",
            "User lp",
            "Group lp",
            "SystemGroup root",
            "SetEnv DV_TMP_DIR %s/tmp" % d,
            "SetEnv DV_DRIVER_DIR %s/driver/" % d,
            "SetEnv DV_MAGWRITER_KEY %d" % self.stripe_key,
            # Shorter waits between polls; no case here is about their length.
            "SetEnv DV_SLEEP_UNIT_MS 100",
        ] + ["SetEnv %s %s" % item for item in sorted(self.env.items())]
        conf = [
            "LogLevel debug",
            # Every request in access_log, so a test can count a client's queries.
            "AccessLogLevel all",
            "Listen %s" % self.host,
            "Listen %s" % self.socket_path,
            "Browsing No",
            "BrowseLocalProtocols none",
            "WebInterface No",
            "DefaultAuthType None",
            "JobKillDelay %d" % self.kill_delay,
            # Debian's cupsd.conf sets this empty, which turns the page log off;
            # the README gives this line to set there.
            "PageLogFormat %p %u %j %T %P %C %{job-billing} %{job-originating-host-name} %{job-name} %{media} %{sides}",
            "<Location />",
            "  Order allow,deny",
            "  Allow all",
            "</Location>",
            "<Policy default>",
            # As the system's default policy: only a job's owner (or root)
            # may cancel it, so a filter (user lp) cannot end its own job.
            "  <Limit Cancel-Job Cancel-My-Jobs Hold-Job Release-Job Restart-Job Purge-Jobs "
            "Set-Job-Attributes CUPS-Move-Job>",
            "    Require user @OWNER @SYSTEM",
            "    Order deny,allow",
            "  </Limit>",
            "  <Limit All>",
            "    Order deny,allow",
            "  </Limit>",
            "</Policy>",
        ]
        with open(os.path.join(d, "etc", "cups-files.conf"), "w", encoding="ascii") as f:
            f.write("\n".join(files) + "\n")
        with open(os.path.join(d, "etc", "cupsd.conf"), "w", encoding="ascii") as f:
            f.write("\n".join(conf) + "\n")

    def start(self):
        etc = os.path.join(self.dir, "etc")
        self.proc = subprocess.Popen(
            ["cupsd", "-f", "-c", os.path.join(etc, "cupsd.conf"), "-s",
             os.path.join(etc, "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def running():
            if self.proc.poll() is not None:
                raise Failure("cupsd exited with status %d" % self.proc.returncode)
            r = self.client(["lpstat", "-r"], check=False)
            return r.returncode == 0 and "is running" in r.stdout
        wait_for("the scheduler to answer", running, 15)

    def client(self, argv, check=True, timeout=20):
        cmd = [argv[0], "-h", self.host] + argv[1:]
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=timeout)
        if check and r.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(cmd), r.returncode, r.stderr.strip()))
        return r

    def add_queue(self, name, ppd, port):
        uri = "socket://127.0.0.1:%d/?snmp=false&contimeout=10" % port
        self.client(["lpadmin", "-p", name, "-v", uri, "-P", ppd, "-E",
                     "-o", "printer-error-policy=abort-job"])

    def ipp(self, operation, target, requested):
        """One IPP request on loopback; target is ("printer-uri", queue) or
        ("job-id", n). The response's attributes."""
        self.request_id += 1
        body = struct.pack(">BBHI", 2, 0, operation, self.request_id) + b"\x01"
        body += ipp_attribute(0x47, "attributes-charset", "utf-8")
        body += ipp_attribute(0x48, "attributes-natural-language", "en")
        if target[0] == "job-id":
            body += ipp_attribute(0x45, "printer-uri", "ipp://%s/" % self.host)
            body += ipp_attribute(0x21, "job-id", int(target[1]))
        else:
            body += ipp_attribute(0x45, "printer-uri",
                                  "ipp://%s/printers/%s" % (self.host, target[1]))
        body += ipp_attribute(0x42, "requesting-user-name", "root")
        for i, name in enumerate(requested):
            body += ipp_attribute(0x44, "requested-attributes" if i == 0 else "", name)
        body += b"\x03"
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        try:
            conn.request("POST", "/", body, {"Content-Type": "application/ipp"})
            reply = conn.getresponse().read()
        finally:
            conn.close()
        status, attributes = ipp_parse(reply)
        if status >= 0x0100:
            raise Failure("IPP operation 0x%04x failed with status 0x%04x" % (operation, status))
        return attributes

    def job_attributes(self, job_id):
        """(state name, state reasons, message) of a job as the scheduler shows it."""
        a = self.ipp(IPP_GET_JOB_ATTRIBUTES, ("job-id", job_id),
                     ["job-state", "job-state-reasons", "job-printer-state-message"])
        state = a.get("job-state", [0])[0]
        return (JOB_STATES.get(state, str(state)), a.get("job-state-reasons", []),
                " ".join(a.get("job-printer-state-message", [])))

    def printer_attributes(self, queue):
        """(state name, accepting jobs) of a queue."""
        a = self.ipp(IPP_GET_PRINTER_ATTRIBUTES, ("printer-uri", queue),
                     ["printer-state", "printer-is-accepting-jobs"])
        state = a.get("printer-state", [0])[0]
        accepting = a.get("printer-is-accepting-jobs", [""])[0]
        return PRINTER_STATES.get(state, str(state)), accepting in ("\x01", 1, True)

    def printer_state(self, queue):
        """(state message, state reasons) of a queue as the scheduler shows it."""
        a = self.ipp(IPP_GET_PRINTER_ATTRIBUTES, ("printer-uri", queue),
                     ["printer-state-message", "printer-state-reasons"])
        return " ".join(a.get("printer-state-message", [])), a.get("printer-state-reasons", [])

    def job_sheets(self, job_id):
        """job-media-sheets-completed of a job: the cards the filter counted."""
        a = self.ipp(IPP_GET_JOB_ATTRIBUTES, ("job-id", job_id), ["job-media-sheets-completed"])
        return a.get("job-media-sheets-completed", [None])[0]

    def page_log(self, job_id):
        """The page_log lines of a job (the default format: printer, user, job id, ...)."""
        try:
            with open(os.path.join(self.dir, "log", "page_log"), "r", encoding="utf-8",
                      errors="replace") as f:
                return [line for line in f.read().splitlines()
                        if len(line.split()) > 2 and line.split()[2] == str(job_id)]
        except FileNotFoundError:
            return []

    def submit(self, queue, path, options):
        r = self.client(["lp", "-d", queue] + options + [path])
        # "request id is RK410-1 (1 file(s))"
        words = r.stdout.split()
        if "id" not in words:
            raise Failure("lp printed no request id: %r" % r.stdout)
        request = words[words.index("id") + 2]
        return request, int(request.rsplit("-", 1)[1])

    def error_log(self):
        try:
            with open(os.path.join(self.dir, "log", "error_log"), "r", encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def job_end(self, job_id):
        """The line that ended the job, or None while it runs."""
        for line in self.error_log().splitlines():
            if "[Job %d]" % job_id not in line:
                continue
            for end in ("Job completed.", "Job stopped due to filter errors",
                        "Job aborted due to backend errors", "Job canceled",
                        "Canceled by"):
                if end in line:
                    return line
        return None

    def wait_job_end(self, job_id, timeout, step=0.2):
        return wait_for("job %d to end" % job_id, lambda: self.job_end(job_id), timeout, step)

    def active_jobs(self, queue):
        r = self.client(["lpstat", "-W", "not-completed", "-o", queue], check=False)
        return r.stdout.strip()

    def printing(self, queue, request):
        r = self.client(["lpstat", "-p", queue], check=False)
        return ("now printing %s" % request) in r.stdout

    def job_processes(self):
        return children_of(self.proc.pid) if self.proc else []

    def dump(self):
        log("---- error_log (last 60 lines) ----")
        log("\n".join(self.error_log().splitlines()[-60:]))
        flog = os.path.join(self.cache_dir, "DvFilter.log")
        if os.path.exists(flog):
            with open(flog, "r", encoding="utf-8", errors="replace") as f:
                log("---- DvFilter.log (last 40 lines) ----")
                log("\n".join(f.read().splitlines()[-40:]))

    def stop(self):
        stop_process(self.proc, "cupsd")
        if not self.own_dir:
            return
        if not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            log("kept %s" % self.dir)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--filter", default="")
    parser.add_argument("--shapes", default="")
    parser.add_argument("--pdf-filters", action="store_true")
    parser.add_argument("--lifetime", type=float, default=300.0)
    args = parser.parse_args(argv)

    if os.geteuid() != 0:
        log("cupsd.py: must run as root")
        return 1
    parent = os.getppid()
    sched = Scheduler(os.path.abspath(args.dir), args.filter or None, args.shapes or None,
                      pdf_filters=args.pdf_filters)
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    try:
        sched.start()
        print("PORT %d" % sched.port, flush=True)
        deadline = time.monotonic() + min(max(args.lifetime, 1.0), 3600.0)
        while not stopping and time.monotonic() < deadline and os.getppid() == parent:
            if sched.proc.poll() is not None:
                log("cupsd.py: cupsd ended with status %d" % sched.proc.returncode)
                break
            time.sleep(0.1)
    except Failure as e:
        log("cupsd.py: %s" % e)
        sched.dump()
        return 1
    finally:
        sched.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
