"""S-records and the nine output files, as the project's Python tools write
and expect them: the benchmark's inputs (bench/gen_srec.py), the
comparison of builds (.ci/same-bytes), the 3 GiB input (.ci/large-file),
and rom.dat and records for the shell tests (.ci/package, tests/flows).

A script elsewhere in the tree imports it with the tests folder on its path:

    sys.path.insert(0, os.path.join(ROOT, "tests"))
    import srecords

and a shell script runs it:

    python3 tests/srecords.py rom.dat <IMAGE     rom.dat of a 64 KiB image
    python3 tests/srecords.py records KIND ADDRESS HEXBYTES...
                                        one record of KIND a HEXBYTES, at
                                        ADDRESS and on, each line ended
"""

import sys

# The address field's length in bytes for each record kind.
ADDRESS_BYTES = {0: 2, 1: 2, 2: 3, 3: 4, 5: 2, 6: 3, 7: 4, 8: 3, 9: 2}
# The end record that goes with each kind of data record, address 0.
END = {1: 9, 2: 8, 3: 7}

IMAGE = 0x10000
OUTPUTS = ["rom.dat"] + ["code%d.hex" % lane for lane in range(8)]


def record(kind, address, data=b"", count=None, checksum=True):
    """One record of KIND, without its line end, in uppercase digits. COUNT
    replaces the right count (its low byte is written), and the checksum,
    computed over what is written, is left out without CHECKSUM."""
    size = ADDRESS_BYTES[kind]
    if count is None:
        count = size + len(data) + 1
    body = bytes([count & 0xFF]) + address.to_bytes(size, "big") + data
    text = "S%d%s" % (kind, body.hex().upper())
    if checksum:
        text += "%02X" % (~sum(body) & 0xFF)
    return text


def header(name):
    """The S0 record naming the file, without its line end."""
    return record(0, 0, name)


def end(kind):
    """The end record for data records of KIND (1, 2, 3), address 0."""
    return record(END[kind], 0)


# ---- the outputs of an image --------------------------------------------


def rom_dat(image):
    """rom.dat of a 64 KiB image: a line of eight digits a 32-bit word."""
    return "".join(image[w:w + 4].hex().upper() + "\n"
                   for w in range(0, IMAGE, 4))


def lane_hex(image, lane, rom_size):
    """code<LANE>.hex of an image for a ROM of ROM_SIZE bytes: cell i of
    lane q is the image's byte 4 i + q (lanes 4 to 7 are lanes 0 to 3 one
    word on; past the image a cell is 0), 16 cells a data record."""
    lines = []
    for k in range(rom_size // 64):
        cells = bytes(image[address] if address < IMAGE else 0
                      for address in (64 * k + lane + 4 * j for j in range(16)))
        body = bytes([16]) + (16 * k).to_bytes(2, "big") + b"\0" + cells
        lines.append(":%s%02x\n" % (body.hex(), -sum(body) & 0xFF))
    return "".join(lines) + ":00000001ff\n"


def outputs(image, rom_size):
    """{name: text} of the nine files kestro writes for IMAGE."""
    files = {"rom.dat": rom_dat(image)}
    for lane in range(8):
        files["code%d.hex" % lane] = lane_hex(image, lane, rom_size)
    return files


def main(words):
    if words == ["rom.dat"]:
        image = sys.stdin.buffer.read()
        if len(image) != IMAGE:
            sys.exit("srecords.py rom.dat: the image has %d bytes, not %d"
                     % (len(image), IMAGE))
        sys.stdout.write(rom_dat(image))
        return 0
    if len(words) >= 3 and words[0] == "records":
        kind, address = int(words[1]), int(words[2], 0)
        for data in map(bytes.fromhex, words[3:]):
            sys.stdout.write(record(kind, address, data) + "\n")
            address += len(data)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
