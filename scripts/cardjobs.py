#!/usr/bin/env python3
"""Takes apart what the printer stand-in received from the filter.

Usage: cardjobs.py RECORD_FILE OUT_DIR

RECORD_FILE is the --record file of tests/peers/printer.py. Every print action
(start 0xA0, data frames 0xA1, end 0xA2) is one card job; its data is the
record stream of "HVO1" records:

  0  "HVO1"   4  tag "BGJB" / "BTMP" / "ENJB"   8  2 reserved bytes
  10 u16 value (BGJB 1, BTMP record number, ENJB 0)   12 u32 length
  then `length` bytes: the job XML (BGJB) or a BMP file image (BTMP).

For card job N it writes OUT_DIR/card_N/job.prn (the whole stream),
job.xml and panel_R.bmp (R = record number), and prints a summary.
Exit status 1 when a stream is malformed or nothing was received.
"""

import os
import struct
import sys
import xml.etree.ElementTree as ET

COMMANDS = {
    (0xA8, 6): "media status",
    (0xA6, 0): "configuration",
    (0xA8, 8): "card counts",
    (0xA8, 10): "general status",
    (0xA8, 2): "job status",
    (0xA0, None): "start action",
    (0xA1, None): "action data",
    (0xA2, None): "end action",
    (0xA3, None): "cancel job",
}


def command_name(command, sub):
    return COMMANDS.get((command, sub)) or COMMANDS.get((command, None)) or \
        "command 0x%02X/%d" % (command, sub)


def read_frames(path):
    frames = []
    with open(path, "r", encoding="ascii") as f:
        for line in f:
            words = line.split()
            if len(words) != 10 or words[0] != "FRAME":
                continue
            command, sub = int(words[3]), int(words[4])
            payload = b"" if words[9] == "-" else bytes.fromhex(words[9])
            frames.append((command, sub, payload))
    return frames


def card_streams(frames):
    streams, current = [], None
    for command, _sub, payload in frames:
        if command == 0xA0:
            current = bytearray()
            streams.append(current)
        elif command == 0xA1 and current is not None:
            current += payload
        elif command == 0xA2:
            current = None
    return [bytes(s) for s in streams]


def split_records(stream):
    """[(tag, value, body)]; raises ValueError on a framing fault."""
    records, at = [], 0
    while at < len(stream):
        if len(stream) - at < 16:
            raise ValueError("%d stray bytes at offset %d" % (len(stream) - at, at))
        magic, tag, _reserved, value, length = struct.unpack_from("<4s4sHHI", stream, at)
        if magic != b"HVO1":
            raise ValueError("no HVO1 header at offset %d" % at)
        at += 16
        if length > len(stream) - at:
            raise ValueError("record %s at offset %d runs past the end" % (tag, at - 16))
        records.append((tag.decode("ascii", "replace"), value, stream[at:at + length]))
        at += length
    if not records or records[0][0] != "BGJB" or records[-1][0] != "ENJB":
        raise ValueError("stream does not run from BGJB to ENJB")
    return records


def describe_bmp(data):
    if len(data) < 54 or data[:2] != b"BM":
        return "not a BMP image"
    width, height = struct.unpack_from("<ii", data, 18)
    depth = struct.unpack_from("<H", data, 28)[0]
    kind = {24: "colour", 8: "grey", 1: "1-bit"}.get(depth, "%d-bit" % depth)
    return "%d x %d %s" % (width, abs(height), kind)


def describe_xml(text):
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        return ["XML does not parse: %s" % e]
    lines = []
    card = root.find("card")
    if card is not None:
        lines.append("card: " + ", ".join("%s=%s" % kv for kv in sorted(card.attrib.items())))
    for side in root.iter("side"):
        panels = []
        for element in side:
            if element.tag == "print":
                name = element.get("type", "?")
                graphic = element.find("graphic")
                if graphic is not None and graphic.text:
                    name += " (bitmap %s)" % graphic.text.strip()
                elif any(k.startswith("fill") for k in element.attrib):
                    name += " (fill)"
                panels.append(name)
            elif element.tag == "magdata":
                tracks = [t for t in element.iter("track") if (t.text or "").strip()]
                panels.append("magnetic data, %d track(s)" % len(tracks))
            else:
                panels.append(element.tag)
        lines.append("side %s: %s" % (side.get("name", side.get("side", "?")),
                                      "; ".join(panels) or "nothing"))
    return lines


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    record, out = argv[1], argv[2]
    frames = read_frames(record)
    os.makedirs(out, exist_ok=True)

    requests = {}
    for command, sub, _payload in frames:
        if command != 0xA1:
            name = command_name(command, sub)
            requests[name] = requests.get(name, 0) + 1
    print("Printer requests: " + (", ".join("%s x%d" % kv for kv in requests.items()) or "none"))

    streams = card_streams(frames)
    print("Card jobs received: %d" % len(streams))
    failed = not streams
    for number, stream in enumerate(streams, 1):
        folder = os.path.join(out, "card_%d" % number)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "job.prn"), "wb") as f:
            f.write(stream)
        print("\nCard job %d: %d bytes -> %s" % (number, len(stream), folder))
        try:
            records = split_records(stream)
        except ValueError as e:
            print("  malformed stream: %s" % e)
            failed = True
            continue
        for tag, value, body in records:
            if tag == "BGJB":
                with open(os.path.join(folder, "job.xml"), "wb") as f:
                    f.write(body)
                print("  BGJB  job document, %d bytes -> job.xml" % len(body))
                for line in describe_xml(body):
                    print("        " + line)
            elif tag == "BTMP":
                name = "panel_%d.bmp" % value
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(body)
                print("  BTMP  bitmap %d: %s, %d bytes -> %s" % (value, describe_bmp(body), len(body), name))
            elif tag == "ENJB":
                print("  ENJB  end of job")
            else:
                print("  %s  unknown record, %d bytes" % (tag, len(body)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
