#!/usr/bin/env python3
"""The driver's udev rule applied by udev itself to virtual USB devices.

Each case writes the rule for a vendor id as the build does (DvUdevRule.cmake),
describes one USB device to umockdev and runs "udevadm test --action=add" on
it with the system's rules and the driver's, in a private mount namespace:
the rule sits in a private /run/udev/rules.d, and /etc/udev/rules.d, /run and
/dev are private too, so neither the machine's own rules nor its udev
database take part or change. The result must show the uaccess tag, the seat
tag and the uaccess builtin that 73-seat-late.rules runs for the tag (the
rule's name sorts before it), or neither uaccess; and the group, mode and
owner that the system's rules alone give.

Usage: udev_rule.py --rule-script FILE --rule-name NAME [--built-rule FILE --built-id HEX]
Exit 77 (skipped) when not root: the mounts need it.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
MAKER = 0x1A2B
OTHER = 0x3C4D
SYSPATH = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1"

failures = []


def log(text):
    print(text, flush=True)


def descriptors(vendor, interface_class):
    """Device, configuration, one interface with a bulk out and a bulk in pipe."""
    device = [18, 1, 0x00, 0x02, 0, 0, 0, 64, vendor & 0xFF, vendor >> 8, 0x01, 0x00, 0x00, 0x01, 1, 2, 3, 1]
    total = 9 + 9 + 7 * 2
    config = [9, 2, total & 0xFF, total >> 8, 1, 1, 0, 0x80, 50]
    interface = [9, 4, 0, 0, 2, interface_class, 1 if interface_class == 7 else 0, 2 if interface_class == 7 else 0, 0]
    pipes = [7, 5, 0x01, 2, 64, 0, 0, 7, 5, 0x82, 2, 64, 0, 0]
    return bytes(device + config + interface + pipes).hex()


def device_file(folder, vendor, interface_class):
    path = os.path.join(folder, "device-%04x-%02x.umockdev" % (vendor, interface_class))
    with open(path, "w", encoding="ascii") as f:
        f.write("P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                "N: bus/usb/001/002\n"
                "E: SUBSYSTEM=usb\n"
                "E: DEVTYPE=usb_device\n"
                "E: DEVNAME=/dev/bus/usb/001/002\n"
                "E: BUSNUM=001\n"
                "E: DEVNUM=002\n"
                "E: MAJOR=189\n"
                "E: MINOR=1\n"
                "E: PRODUCT=%x/1/100\n"
                "A: idVendor=%04x\n"
                "A: idProduct=0001\n"
                "A: bDeviceClass=00\n"
                "A: busnum=1\n"
                "A: devnum=2\n"
                "A: bConfigurationValue=1\n"
                "A: bNumConfigurations=1\n"
                "A: serial=CARD0001\n"
                "H: descriptors=%s\n\n" % (vendor, vendor, descriptors(vendor, interface_class)))
    return path


# Run inside "unshare -m": private /run (udevadm test writes its database
# there), /etc/udev/rules.d and /dev (it makes /dev/char links); /dev/null
# stays the real one.
NAMESPACE = r'''
set -e
work=$1; shift
rules=$1; shift
mount --make-rprivate /
if [ -d /etc/udev/rules.d ]; then mount -t tmpfs tmpfs /etc/udev/rules.d; fi
mount -t tmpfs tmpfs /run
mkdir -p /run/udev/rules.d
if [ -n "$rules" ]; then cp "$rules" /run/udev/rules.d/; fi
mkdir "$work/dev"
mount --bind /dev "$work/dev"
mount -t tmpfs tmpfs /dev
touch /dev/null
mount --bind "$work/dev/null" /dev/null
exec "$@"
'''


def udev_result(work, rule, device):
    """Runs udevadm test for the device with the rule (a file or None).
    Returns (tags, runs, settings): settings maps GROUP, MODE and OWNER to
    (value, rules file) of the last line that set each."""
    run_dir = tempfile.mkdtemp(dir=work)
    command = ["unshare", "-m", "sh", "-c", NAMESPACE, "sh", run_dir, rule or "",
               "umockdev-run", "-d", device, "--", "udevadm", "test", "--action=add", SYSPATH]
    r = subprocess.run(command, capture_output=True, text=True, timeout=120)
    out = r.stdout + r.stderr
    if r.returncode != 0 or "TAGS=" not in out and "DEVPATH=" not in out:
        raise RuntimeError("udevadm test failed (%d):\n%s" % (r.returncode, out[-3000:]))
    tags = set()
    runs = []
    settings = {}
    for line in out.splitlines():
        if line.startswith("TAGS="):
            tags = set(t for t in line[5:].split(":") if t)
        elif line.startswith("run: "):
            runs.append(line[5:].strip().strip("'"))
        else:
            m = re.match(r"^\S+: (\S+\.rules):\d+ (GROUP|MODE|OWNER) (.*)$", line)
            if m:
                settings[m.group(2)] = (m.group(3).strip(), os.path.basename(m.group(1)))
    return tags, runs, settings


def write_rule(args, work, vendor_text):
    """The rule as the build writes it for vendor_text, under its own name;
    None when cmake refuses the id."""
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, args.rule_name)
    r = subprocess.run(["cmake", "-DDV_USB_VENDOR_ID=" + vendor_text, "-DDV_UDEV_RULE_OUT=" + path,
                        "-P", args.rule_script], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        return None
    return path


def check(name, ok, detail):
    log("%s %s%s" % ("ok  " if ok else "FAIL", name, "" if ok else ": " + detail))
    if not ok:
        failures.append(name)


def check_device(name, work, rule, device, baseline, seat):
    tags, runs, settings = udev_result(work, rule, device)
    detail = "tags %s, runs %s" % (sorted(tags), runs)
    if seat:
        check(name + ": tagged for the seat", {"uaccess", "seat"} <= tags and "uaccess" in runs, detail)
    else:
        check(name + ": left alone", "uaccess" not in tags and "uaccess" not in runs, detail)
    # Group, mode and owner as the system's rules alone set them.
    values = {k: v[0] for k, v in settings.items()}
    check(name + ": group, mode and owner as without the rule", values == baseline,
          "%s, without the rule %s" % (settings, baseline))
    ours = [k for k, v in settings.items() if v[1] == os.path.basename(rule or "-")]
    check(name + ": sets no group, mode or owner", not ours, "sets %s" % ours)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rule-script", required=True)
    parser.add_argument("--rule-name", required=True)
    parser.add_argument("--built-rule", default="", help="the rule the build installs")
    parser.add_argument("--built-id", default="", help="the vendor id that build was given (4 hex digits or empty)")
    args = parser.parse_args()
    if os.geteuid() != 0:
        log("SKIP: the private mounts need root")
        return SKIP
    for tool in ("udevadm", "umockdev-run", "unshare", "cmake"):
        if not shutil.which(tool):
            log("FAIL: %s is missing (scripts/setup installs it)" % tool)
            return 1
    for system_rule in ("71-seat.rules", "73-seat-late.rules"):
        if not any(os.path.exists(os.path.join(d, system_rule)) for d in ("/lib/udev/rules.d", "/usr/lib/udev/rules.d")):
            log("FAIL: udev's %s is missing (scripts/setup installs udev)" % system_rule)
            return 1

    work = tempfile.mkdtemp(prefix="dv-udev-")
    try:
        printer = device_file(work, MAKER, 7)
        other = device_file(work, OTHER, 7)
        maker_vendor_class = device_file(work, MAKER, 0xFF)
        baselines = {}
        for device in (printer, other, maker_vendor_class):
            _, _, settings = udev_result(work, None, device)
            baselines[device] = {k: v[0] for k, v in settings.items()}
        log("without the rule: %s" % {os.path.basename(k): v for k, v in baselines.items()})
        # Debian's own rules give a printer-class device group lp (7) and mode 0664.
        check("baseline: a printer is group lp, mode 0664",
              baselines[printer].get("GROUP") in ("7", "lp") and baselines[printer].get("MODE") == "0664",
              str(baselines[printer]))

        # The id as an administrator may write it; udev compares sysfs's
        # lowercase text exactly.
        for text in ("1a2b", "0x1A2B", "1A2B"):
            rule = write_rule(args, work, text)
            check("the id %r is taken" % text, rule is not None, "cmake refused it")
            if rule is None:
                continue
            check_device("id %s, the maker's printer" % text, work, rule, printer, baselines[printer], True)
            check_device("id %s, the maker's device of its own class" % text, work, rule, maker_vendor_class,
                         baselines[maker_vendor_class], True)
            check_device("id %s, another maker's printer" % text, work, rule, other, baselines[other], False)

        # No id: the rule names no device, not even a printer-class one.
        rule = write_rule(args, work, "")
        check("no id is taken", rule is not None, "cmake refused it")
        if rule:
            for device, what in ((printer, "the maker's printer"), (other, "another maker's printer")):
                check_device("no id, %s" % what, work, rule, device, baselines[device], False)

        # Not an id: the build stops rather than install a rule that names nothing.
        for text in ("12g", "10000", "0", "0x", "1a2b,3c4d"):
            check("the id %r is refused" % text, write_rule(args, work, text) is None, "cmake took it")

        # The rule this build installs, for the id it was given.
        if args.built_rule:
            if args.built_id:
                built = device_file(work, int(args.built_id, 16), 7)
                _, _, settings = udev_result(work, None, built)
                check_device("this build's rule (id %s), its printer" % args.built_id, work, args.built_rule,
                             built, {k: v[0] for k, v in settings.items()}, True)
            elif os.path.exists(args.built_rule):
                check_device("this build's rule (no id), a printer", work, args.built_rule, printer,
                             baselines[printer], False)
            else:
                check("this build wrote its rule", False, args.built_rule + " is missing")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        log("%d failed: %s" % (len(failures), failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
