#!/usr/bin/env python3
"""Seeded odd inputs for comparing two kestro builds byte for byte.

  gen_edge.py DIR COUNT   writes DIR/edge-NNN.s19, COUNT files

Each file mixes valid records with the shapes the loader must treat exactly:
long lines cut into 999-byte pieces, lines of 998/999/1000 bytes, CR LF,
lowercase digits, blanks, NUL and high bytes, short fields, runs that cross
0xFFFF, end records followed by junk, a missing final line feed.
"""
import os
import random
import sys


def record(rng, kind, address, data, checksum=True):
    address_bytes = {1: 2, 2: 3, 3: 4}[kind]
    count = address_bytes + len(data) + 1
    if rng.random() < 0.05:
        count = rng.randrange(256)  # a count that disagrees with the data
    body = bytes([count & 0xFF]) + address.to_bytes(address_bytes, "big") + data
    text = "S%d%s" % (kind, body.hex().upper())
    if checksum:
        text += "%02X" % ((~sum(body)) & 0xFF)
    if rng.random() < 0.1:
        text = text.lower().replace("s", "S", 1)
    return text


def line(rng):
    r = rng.random()
    kind = rng.choice([1, 1, 1, 2, 3])
    limit = {1: 0x10000, 2: 0x10000, 3: 0x10000}[kind]
    n = rng.choice([0, 1, 2, 16, 32, 250, rng.randrange(256)])
    n = min(n, 255 - {1: 3, 2: 4, 3: 5}[kind])
    address = rng.randrange(limit)
    if rng.random() < 0.03:
        address = 0x10000 - rng.randrange(1, 4)  # near the top: may cross
    if rng.random() < 0.01 and kind != 1:
        address = 0x10000 + rng.randrange(4)
    text = record(rng, kind, address, rng.randbytes(n), rng.random() > 0.05)
    if r < 0.04:
        text = " \t" * rng.randrange(3) + text
    elif r < 0.06:
        text = text + "X" * rng.randrange(900, 2100)  # long tail, pieces
    elif r < 0.08:
        pad = rng.choice([997, 998, 999, 1000, 1997, 1998])
        text = "S0" + "A" * max(0, pad - 2)
    elif r < 0.09:
        cut = rng.randrange(len(text) + 1)
        text = text[:cut]
    elif r < 0.10:
        pos = rng.randrange(len(text) + 1)
        text = text[:pos] + rng.choice(["\0", "\x80", "\xff", " ", "\t", "g"]) + text[pos:]
    elif r < 0.105:
        text = rng.choice(["", " ", "S4", "S6", "s1", "S", "S1", "S10", "S103"])
    elif r < 0.11:
        text = rng.choice(["S5030001FB", "S0", "S9", "S8", "S7"]) + "junk"
    end = "\r\n" if rng.random() < 0.05 else "\n"
    return text + end


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        rng = random.Random(1000 + i)
        lines = [line(rng) for _ in range(rng.choice([1, 5, 40, 300]))]
        if rng.random() < 0.3:
            lines.append("S9030000FC\n" + "garbage\n" * rng.randrange(3))
        text = "".join(lines)
        if rng.random() < 0.2:
            text = text.rstrip("\n")
        with open(os.path.join(folder, "edge-%03d.s19" % i), "wb") as out:
            out.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
