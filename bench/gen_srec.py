#!/usr/bin/env python3
"""Seeded S-record inputs for the kestro benchmark.

  gen_srec.py typical OUT            the whole 64 KiB image as 32-byte S1 records
  gen_srec.py large OUT MEGABYTES    250-byte S3 records sweeping the 64 KiB
                                     space again and again, new data each pass

Every record carries a correct checksum so that strict readers such as
srec_cat accept the files. The same seed always gives the same bytes.
"""
import random
import sys

IMAGE = 0x10000


def record(kind, address, data):
    address_bytes = {1: 2, 2: 3, 3: 4}[kind]
    body = bytes([address_bytes + len(data) + 1]) + address.to_bytes(address_bytes, "big") + data
    checksum = (~sum(body)) & 0xFF
    return "S%d%s%02X\n" % (kind, body.hex().upper(), checksum)


def header(name):
    body = bytes([2 + len(name) + 1, 0, 0]) + name
    return "S0%s%02X\n" % (body.hex().upper(), (~sum(body)) & 0xFF)


def typical(out):
    rng = random.Random(20261222)
    out.write(header(b"typical"))
    for address in range(0, IMAGE, 32):
        out.write(record(1, address, rng.randbytes(32)))
    out.write("S9030000FC\n")


def large(out, megabytes):
    rng = random.Random(64)
    out.write(header(b"large"))
    target = megabytes * 1024 * 1024
    written = 0
    address = 0
    while written < target:
        # 250 data bytes fill the largest S3 count (0xFF); the last record of
        # a sweep is cut short so that no byte falls past 0xFFFF.
        size = min(250, IMAGE - address)
        line = record(3, address, rng.randbytes(size))
        out.write(line)
        written += len(line)
        address = (address + size) % IMAGE
    out.write("S70500000000FA\n")


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "w", newline="\n") as out:
        if kind == "typical":
            typical(out)
        elif kind == "large":
            large(out, float(sys.argv[3]))
        else:
            sys.exit("unknown input kind: " + kind)


if __name__ == "__main__":
    main()
