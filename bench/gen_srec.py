#!/usr/bin/env python3
"""Seeded S-record inputs for the kestro benchmark.

  gen_srec.py typical OUT            the whole 64 KiB image as 32-byte S1 records
  gen_srec.py large OUT MEGABYTES    250-byte S3 records sweeping the 64 KiB
                                     space again and again, new data each pass
  gen_srec.py shape OUT MEGABYTES KIND BYTES [crlf] [lower]
                                     the same sweep as KIND (1, 2, 3) records
                                     of BYTES data bytes, as objcopy (16 bytes,
                                     LF or CR LF), srec_cat (32) or linkers
                                     write them; lowercase digits with lower

Every record carries a correct checksum so that strict readers such as
srec_cat accept the files. The same seed always gives the same bytes.
"""
import io
import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(
    os.path.realpath(__file__))), "tests"))
from srecords import IMAGE, end, header, record  # noqa: E402


def write_once(path, text):
    """TEXT into PATH with one write(): the file's pages then come from one
    large write, as a linker's output does."""
    data = text.encode("ascii")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
    finally:
        os.close(fd)


def shape(out, megabytes, kind, size, crlf, lower):
    rng = random.Random(1000 * kind + size)
    target = int(megabytes * 1024 * 1024)
    line_end = "\r\n" if crlf else "\n"
    first = header(b"shape") + line_end
    out.write(first)
    written = len(first)
    address = 0
    while written < target:
        n = min(size, IMAGE - address)
        line = record(kind, address, rng.randbytes(n))
        if lower:
            line = "S" + line[1:].lower()
        line += line_end
        out.write(line)
        written += len(line)
        address = (address + n) % IMAGE
    out.write(end(kind) + line_end)


def typical(out):
    rng = random.Random(20261222)
    out.write(header(b"typical") + "\n")
    for address in range(0, IMAGE, 32):
        out.write(record(1, address, rng.randbytes(32)) + "\n")
    out.write(end(1) + "\n")


def large(out, megabytes):
    rng = random.Random(64)
    out.write(header(b"large") + "\n")
    target = megabytes * 1024 * 1024
    written = 0
    address = 0
    while written < target:
        # 250 data bytes fill the largest S3 count (0xFF); the last record of
        # a sweep is cut short so that no byte falls past 0xFFFF.
        size = min(250, IMAGE - address)
        line = record(3, address, rng.randbytes(size)) + "\n"
        out.write(line)
        written += len(line)
        address = (address + size) % IMAGE
    out.write(end(3) + "\n")


def main_shape(out):
    megabytes = float(sys.argv[3])
    kind, size = int(sys.argv[4]), int(sys.argv[5])
    flags = sys.argv[6:]
    if kind not in (1, 2, 3) or not 1 <= size <= 253 - kind or any(
            f not in ("crlf", "lower") for f in flags):
        sys.exit("bad shape: " + " ".join(sys.argv[4:]))
    shape(out, megabytes, kind, size, "crlf" in flags, "lower" in flags)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    out = io.StringIO()
    if kind == "typical":
        typical(out)
    elif kind == "large":
        large(out, float(sys.argv[3]))
    elif kind == "shape":
        main_shape(out)
    else:
        sys.exit("unknown input kind: " + kind)
    write_once(path, out.getvalue())


if __name__ == "__main__":
    main()
