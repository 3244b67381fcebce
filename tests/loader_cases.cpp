// The loader's table of inputs, each with its outcome and the bytes it
// leaves in the image.
#include "loader_cases.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "generator.hpp"
#include "srec/srec_loader.hpp"

namespace kestro::test {
namespace {

// Pairs S-record texts with the outcome and the stored cells a load of each must give, in one
// static array. Small helpers pad or generate the lines that are too long or too regular to write
// out. Two accessors hand out views of that array, the whole of it and its last four rows, so
// tests read the rows in place. Whatever the rows use must be defined above the array: the
// namespace-scope objects of one file that are built at start-up are built in the order of their
// definitions.
constexpr std::size_t piece = loaderMaxPiece;

// A record of one byte at 0000, before the line that matters.
const std::string shortLine = "S1040000AB00";

// An S1 record at 0000 with one byte 0xAB, padded in front with blanks to
// `width` characters before its line feed.
std::string paddedRecord(std::size_t width) {
  // The count 04 covers two address bytes, one data byte and the checksum. The checksum is the
  // right one: 04 + 00 + 00 + AB = AF, and its complement is 50.
  const std::string record = "S1040000AB50";
  // `width` must be at least the record's 12 characters: below that the unsigned subtraction wraps
  // to a huge count and the string constructor throws. The line feed comes on top of `width`. So
  // 998 gives 986 blanks and 999 bytes in all, which fill one piece; 999 leaves the line feed
  // alone for the next piece; 1000 leaves the last checksum digit and the line feed, "0\n", which
  // is no record, though AB was stored from the piece before.
  return std::string(width - record.size(), ' ') + record + "\n";
}

// An S3 record of 250 data bytes 00 01 02 ... at `address` (8 digits).
std::string longS3(std::string_view address, std::string_view end = "00\n") {
  // FF is the highest count a record can state: 4 address bytes, 250 data bytes and 1 checksum
  // make 255. The address is appended unchecked, so with fewer or more than eight digits the data
  // would no longer start where the loader looks for it. For FFFFFF06 the start plus 250 is
  // exactly 2^32, which is 0 in 32 bits: a range test on that sum would let the record pass, and
  // the row expects a range error with no cell stored.
  std::string line = "S3FF" + std::string(address);
  // The bound has to agree with the count FF above and with the loop in longS3Cells(). Each byte
  // equals its offset in the record, 00 up to F9, so a byte stored in the wrong cell shows in the
  // comparison.
  for (int i = 0; i < 250; ++i) {
    // Two digits and the terminating NUL that snprintf writes.
    char digits[3];
    // The zero padding keeps each byte at two characters, 5 as "05"; a single digit would shift
    // the pairs after it.
    std::snprintf(digits, sizeof digits, "%02X", i);
    line += digits;
  }
  // The 4 + 8 + 500 characters so far make 512, so with the default end the line is 515 bytes and
  // still fits in one piece. The default checksum 00 need not be right, since the loader does not
  // compare it. An end of "\n" leaves the checksum out and puts the line feed directly behind the
  // last data digit.
  return line + std::string(end);
}

// Cells 0..249 holding 0..249, as longS3("00000000") stores them.
Cells longS3Cells() {
  Cells cells;
  // Same bound as the data loop of longS3(): change both together, or the row that uses them
  // expects cells the record does not store.
  for (std::uint32_t i = 0; i < 250; ++i) {
    // The address doubles as the value; the highest, 249, still fits in a byte.
    cells[i] = i;
  }
  return cells;
}

// Short S0 lines of more than a piece, then S9: nothing to fail.
std::string quietLines() {
  std::string lines;
  // Each line is 2 + 50 + 1 = 53 bytes, so 25 of them make 1325, more than the 999 of one piece,
  // while each line stays far below that limit.
  for (int i = 0; i < 25; ++i) {
    // The content of an S0 line is not read, so the x characters, which are no hex digits, raise
    // no error.
    lines += "S0" + std::string(50, 'x') + "\n";
  }
  // The S9 ends the load with success. Placed behind a bad line, this text makes a missed error
  // visible: a loader that skipped the "X" line would reach this end and return ok where the row
  // expects a syntax error.
  return lines + "S9\n";
}

// The cells follow from the count: in S107000001020304EE, 07 is 2 address bytes, 4 data bytes and
// 1 checksum, so cells 0 to 3 hold 1 to 4. Data is stored byte by byte, so a row that fails
// halfway lists the bytes before the failure: S105FFFFABCD00 keeps AB at FFFF and fails on CD. An
// input with a NUL inside is a std::string with an explicit length, because construction from a
// bare literal stops at the first NUL. New rows belong above the last four, which cutLineCases()
// finds by position.
const Case cases[] = {
    {"empty file", "", LoadOutcome::ok, {}},
    {"worked example",
     "S107000001020304EE\nS9030000FC\n",
     LoadOutcome::ok,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"CR LF worked example",
     "S107000001020304EE\r\nS9030000FC\r\n",
     LoadOutcome::ok,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"no end record",
     "S107000001020304EE\n",
     LoadOutcome::ok,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"last line without line feed",
     "S107000001020304EE",
     LoadOutcome::ok,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"lowercase digits",
     "S1070000aabbccddee\n",
     LoadOutcome::ok,
     {{0, 0xAA}, {1, 0xBB}, {2, 0xCC}, {3, 0xDD}}},
    {"leading blanks and tabs",
     " \t S1041234AB00\n",
     LoadOutcome::ok,
     {{0x1234, 0xAB}}},
    {"CR LF endings",
     "S1041234AB00\r\nS9030000FC\r\n",
     LoadOutcome::ok,
     {{0x1234, 0xAB}}},
    {"wrong checksum loads",
     "S1041234AB99\n",
     LoadOutcome::ok,
     {{0x1234, 0xAB}}},
    {"checksum missing", "S1041234AB\n", LoadOutcome::ok, {{0x1234, 0xAB}}},
    {"checksum cut short", "S1041234AB0\n", LoadOutcome::ok, {{0x1234, 0xAB}}},
    {"checksum missing after four bytes",
     "S107000001020304\n",
     LoadOutcome::ok,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"checksum cut short at end of file",
     "S1070000010203040",
     LoadOutcome::ok,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"surplus after one byte ignored",
     "S1040000ABCDEF0123\n",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"surplus after the count ignored",
     "S1050010AABBCCDDEEFF\n",
     LoadOutcome::ok,
     {{0x10, 0xAA}, {0x11, 0xBB}}},
    {"blank after data ignored",
     "S1041234AB junk \x80\n",
     LoadOutcome::ok,
     {{0x1234, 0xAB}}},
    {"S2 and S3 addresses",
     "S2050023451100\nS3060000FFFE2200\n",
     LoadOutcome::ok,
     {{0x2345, 0x11}, {0xFFFE, 0x22}}},
    {"later write wins",
     "S1060000010203\nS1040001FF00\n",
     LoadOutcome::ok,
     {{0, 1}, {1, 0xFF}, {2, 3}}},
    {"records overlap",
     "S1050000AABB00\nS1040001CC00\n",
     LoadOutcome::ok,
     {{0, 0xAA}, {1, 0xCC}}},
    {"data above any ROM size",
     "S1048000AB00\n",
     LoadOutcome::ok,
     {{0x8000, 0xAB}}},

    // Records that skip or end.
    {"S0 and S5 unread",
     "S0\nS5\nS0zz \x80!\nS5 x\nS1040000AB00\n",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"S0 and S5 without content", "S0\nS5\n", LoadOutcome::ok, {}},
    {"junk after S9", "S9030000FC\ngarbage\n", LoadOutcome::ok, {}},
    {"lines after S9 ignored",
     "S1040000AB00\nS9\nnot a record\n\n",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"S7 ends", "S7\nS1040000AB00\n", LoadOutcome::ok, {}},
    {"S8 ends", "S8050000000000\n\n", LoadOutcome::ok, {}},
    {"S9 may end S3 records",
     "S3060000000101FF\nS9\nS4\n",
     LoadOutcome::ok,
     {{1, 1}}},
    {"count 03 stores nothing", "S1030000FC\n", LoadOutcome::ok, {}},
    {"count 00 stores nothing", "S1000000\n", LoadOutcome::ok, {}},
    {"count 03 needs only the address", "S1030000\n", LoadOutcome::ok, {}},
    {"no data never out of range",
     "S30500010000FA\nS2040100000A\n",
     LoadOutcome::ok,
     {}},

    // Syntax errors.
    {"blank line",
     "S1040000AB00\n\nS9\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"blank line after four bytes",
     "S107000001020304EE\n\nS9030000FC\n",
     LoadOutcome::syntaxError,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"only blanks", "   \t\n", LoadOutcome::syntaxError, {}},
    {"white space line", "  \t\r\n", LoadOutcome::syntaxError, {}},
    {"blank last line",
     "S1040000AB00\n\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"lowercase s", "s1040000AB00\n", LoadOutcome::syntaxError, {}},
    {"lowercase s, four bytes",
     "s107000001020304EE\n",
     LoadOutcome::syntaxError,
     {}},
    {"S alone", "S\n", LoadOutcome::syntaxError, {}},
    {"S at end of file", "S", LoadOutcome::syntaxError, {}},
    {"S4", "S4\n", LoadOutcome::syntaxError, {}},
    {"S4 with a count", "S4030000FC\n", LoadOutcome::syntaxError, {}},
    // Long enough for every S1 field: only the kind can fail it.
    {"S4 with whole fields",
     "S4070000000000AB00\n",
     LoadOutcome::syntaxError,
     {}},
    {"S6", "S6030000FC\n", LoadOutcome::syntaxError, {}},
    {"blank after S", "S 1040000AB00\n", LoadOutcome::syntaxError, {}},
    {"blank after count", "S104 0000AB00\n", LoadOutcome::syntaxError, {}},
    {"blank after the kind",
     "S1 07000001020304EE\n",
     LoadOutcome::syntaxError,
     {}},
    {"blank inside data",
     "S1050000AB CD00\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"count of one digit at end of file", "S10", LoadOutcome::syntaxError, {}},
    {"no count at end of file", "S1", LoadOutcome::syntaxError, {}},
    {"count not hex", "S1G40000AB00\n", LoadOutcome::syntaxError, {}},
    {"address missing", "S103\n", LoadOutcome::syntaxError, {}},
    {"address short", "S103000\n", LoadOutcome::syntaxError, {}},
    {"S3 address short", "S3050000000\n", LoadOutcome::syntaxError, {}},
    {"address not hex", "S10400x0AB00\n", LoadOutcome::syntaxError, {}},
    {"line ends inside the second data byte",
     "S107000001020\n",
     LoadOutcome::syntaxError,
     {{0, 1}, {1, 2}}},
    {"line ends before last data byte",
     "S10700000102030\n",
     LoadOutcome::syntaxError,
     {{0, 1}, {1, 2}, {2, 3}}},
    {"data byte not hex",
     "S10600000102ZZ04\n",
     LoadOutcome::syntaxError,
     {{0, 1}, {1, 2}}},
    {"high byte before S", "\x80S1040000AB00\n", LoadOutcome::syntaxError, {}},
    {"no-break space before S",
     "\xa0S1040000AB00\n",
     LoadOutcome::syntaxError,
     {}},
    {"high byte in data",
     "S1050000AB\xc1\x81\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"byte 0x80 as first data digit",
     "S1040000\x80"
     "1\n",
     LoadOutcome::syntaxError,
     {}},
    {"NUL in count",
     std::string("S1\0\x34\x30\x30\x30\x30\x41\x42\n", 11),
     LoadOutcome::syntaxError,
     {}},
    {"NUL in data",
     std::string("S1050000AB\0C\n", 13),
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"NUL in first data byte",
     std::string("S1040000A\0B\n", 12),
     LoadOutcome::syntaxError,
     {}},
    {"NUL after data, then S9",
     std::string("S1040000AB\0zz\nS9\n", 17),
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"NUL after data ignored",
     std::string("S1041234AB\0zz\n", 14),
     LoadOutcome::ok,
     {{0x1234, 0xAB}}},
    {"error ends the load",
     "S1040000AB00\nX\nS1040001CD00\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},

    // The range test, per stored byte, against 64 KiB.
    {"last cell", "S104FFFFAB00\n", LoadOutcome::ok, {{0xFFFF, 0xAB}}},
    {"S2 at 0x10000", "S205010000AB00\n", LoadOutcome::rangeError, {}},
    {"S3 far out", "S307FFFFFFFF010200\n", LoadOutcome::rangeError, {}},
    // Start addresses where start + length wraps in 32 bits.
    {"S3 of 250 bytes at FFFFFF06",
     longS3("FFFFFF06"),
     LoadOutcome::rangeError,
     {}},
    {"S2 at FFFFFF", "S205FFFFFFAB00\n", LoadOutcome::rangeError, {}},
    {"FFFF with a checksum stored",
     "S104FFFFAB52\n",
     LoadOutcome::ok,
     {{0xFFFF, 0xAB}}},
    {"FFFF then out of range",
     "S105FFFFABCD00\n",
     LoadOutcome::rangeError,
     {{0xFFFF, 0xAB}}},
    {"run across 0xFFFF",
     "S105FFFF010200\n",
     LoadOutcome::rangeError,
     {{0xFFFF, 1}}},
    {"bad digit beats range",
     "S105FFFF01ZZ00\n",
     LoadOutcome::syntaxError,
     {{0xFFFF, 1}}},
    {"bad digit out of range",
     "S205010000ZZ00\n",
     LoadOutcome::syntaxError,
     {}},
    {"bad first digit out of range",
     "S205010000XB00\n",
     LoadOutcome::syntaxError,
     {}},
    {"short line beats range",
     "S105FFFF01\n",
     LoadOutcome::syntaxError,
     {{0xFFFF, 1}}},

    // Pieces: a read takes at most 999 bytes, the line feed included.
    {"998 bytes and line feed is one line",
     padded("S1040000AB00", 998, ' ') + "\nS9\n",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"999 bytes leave the line feed as a blank line",
     padded("S1040000AB00", 999, ' ') + "\nS9\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"999-byte end record stops first",
     padded("S9", 999, ' ') + "\n\n",
     LoadOutcome::ok,
     {}},
    {"998 characters and LF, blanks in front",
     paddedRecord(998),
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"999 characters, blanks in front: LF alone follows",
     paddedRecord(999),
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"1000 characters, blanks in front: the rest is no record",
     paddedRecord(1000),
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"999-character end record, blanks in front",
     std::string(997, ' ') + "S9\n",
     LoadOutcome::ok,
     {}},
    {"long S0 line: its rest is no record",
     "S0" + std::string(1200, '0') + "\n",
     LoadOutcome::syntaxError,
     {}},
    // Leading white space up to the piece edge: the piece ends inside the
    // address (992) or inside the first data byte (990).
    {"992 blanks then a record",
     std::string(992, ' ') + "S1040000AB00\n",
     LoadOutcome::syntaxError,
     {}},
    {"990 blanks then a record",
     std::string(990, ' ') + "S1060000010203\n",
     LoadOutcome::syntaxError,
     {}},
    {"long line remainder is an error",
     padded("S1040000AB00", 1500, 'x') + "\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"long line remainder read as a record",
     padded("S1040000AB00", 999, ' ') + "S1040001CD00\nS9\n",
     LoadOutcome::ok,
     {{0, 0xAB}, {1, 0xCD}}},
    {"record cut by the piece end",
     padded("", 989, ' ') + "S1060000010203\n",
     LoadOutcome::syntaxError,
     {{0, 1}}},
    {"three pieces",
     padded("S1040000AB00", 999, ' ') + padded("S1040001CD00", 999, ' ') +
         "S1040002EF00\n",
     LoadOutcome::ok,
     {{0, 0xAB}, {1, 0xCD}, {2, 0xEF}}},

    // At the reader's shortcuts and edges.
    // The common record's line end: a line feed right after the data or
    // after one checksum digit ends the line there.
    {"line feed right after the data, then X",
     "S1040000AB\nX\nS9\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"line feed after one checksum digit, then a blank line",
     "S1040000AB0\n\nS9\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"line feed right after the data, then a blank line",
     "S1040000AB\n\nS9\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    // A long run: its line feed is looked for past the run, right there.
    {"long record's line feed right after the data, then X",
     longS3("00000000", "\n") + "X\n" + quietLines(), LoadOutcome::syntaxError,
     longS3Cells()},
    {"line feed right after the data, then S9",
     "S1040000AB\nS9\nX\n",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"CR after the data", "S1040000AB\r\nS9\r\n", LoadOutcome::ok, {{0, 0xAB}}},
    {"CR after one checksum digit, then X",
     "S1040000AB0\r\nX\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"data record right after an S0 piece",
     "S0" + std::string(piece - 2, 'x') + "S1040001CD00\n",
     LoadOutcome::ok,
     {{1, 0xCD}}},
    // The end decided by a whole piece without a line feed.
    {"999-byte end record without a line feed",
     shortLine + "\n" + padded("S9", piece, ' '),
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"999-byte end record then junk",
     shortLine + "\n" + padded("S9", piece, ' ') + "junk",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    // Short fields at the end of the file.
    {"short S3 address at end of file",
     shortLine + "\nS307000000",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"S3 address without data at end of file",
     shortLine + "\nS30700000000",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"S3 data cut at end of file",
     shortLine + "\nS3070000000112",
     LoadOutcome::syntaxError,
     {{0, 0xAB}, {1, 0x12}}},
    {"short S2 address at end of file",
     shortLine + "\nS206000",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"short S1 count at end of file",
     shortLine + "\nS10",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},

    // Lines longer than a piece whose outcome tells where they were cut
    // (cutLineCases): "S9" right after 998 bytes is cut inside; one more
    // byte before it leaves it whole for the next piece. A cut one byte
    // early or late changes both. The table's last rows.
    {"end record cut by the piece edge",
     padded(shortLine, piece - 1, ' ') + "S9\n",
     LoadOutcome::syntaxError,
     {{0, 0xAB}}},
    {"end record right after the piece edge",
     padded(shortLine, piece - 1, ' ') + "xS9\n",
     LoadOutcome::ok,
     {{0, 0xAB}}},
    {"S0 piece, end record cut by the piece edge",
     "S0" + std::string(piece - 3, 'x') + "S9\n",
     LoadOutcome::syntaxError,
     {}},
    {"S0 piece, end record right after the piece edge",
     "S0" + std::string(piece - 2, 'x') + "S9\n",
     LoadOutcome::ok,
     {}},
};

// The rows of cutLineCases().
constexpr std::size_t cutLineRows = 4;

} // namespace

// The span points into the static array, so it and references to its rows stay valid until the
// program ends. Call it only once main() runs: the rows hold strings built at start-up, and the
// order in which different files build their globals is not fixed, so another file's initialiser
// could see them unbuilt.
std::span<const Case> loaderCases() { return cases; }

// These rows are part of loaderCases() too, so a test that runs both spans meets them twice. In
// the first, 998 bytes stand before "S9", so the piece takes the S as its 999th byte and the next
// one starts with "9", a syntax error. In the second an x fills that place, the next piece starts
// with "S9", and the load ends well.
std::span<const Case> cutLineCases() {
  // Taken by position alone: a row appended at the end of the table would enter this view and push
  // the first of the four out, unless cutLineRows grows with it. last() also requires that the
  // count not exceed the size of the table.
  return std::span<const Case>(cases).last(cutLineRows);
}

} // namespace kestro::test
