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

constexpr std::size_t piece = loaderMaxPiece;

// A record of one byte at 0000, before the line that matters.
const std::string shortLine = "S1040000AB00";

// An S1 record at 0000 with one byte 0xAB, padded in front with blanks to
// `width` characters before its line feed.
std::string paddedRecord(std::size_t width) {
  const std::string record = "S1040000AB50";
  return std::string(width - record.size(), ' ') + record + "\n";
}

// An S3 record of 250 data bytes 00 01 02 ... at `address` (8 digits).
std::string longS3(std::string_view address, std::string_view end = "00\n") {
  std::string line = "S3FF" + std::string(address);
  for (int i = 0; i < 250; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", i);
    line += digits;
  }
  return line + std::string(end);
}

// Cells 0..249 holding 0..249, as longS3("00000000") stores them.
Cells longS3Cells() {
  Cells cells;
  for (std::uint32_t i = 0; i < 250; ++i) {
    cells[i] = i;
  }
  return cells;
}

// Short S0 lines of more than a piece, then S9: nothing to fail.
std::string quietLines() {
  std::string lines;
  for (int i = 0; i < 25; ++i) {
    lines += "S0" + std::string(50, 'x') + "\n";
  }
  return lines + "S9\n";
}

const Case cases[] = {
    {"empty file", "", loadOk, {}},
    {"worked example",
     "S107000001020304EE\nS9030000FC\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"CR LF worked example",
     "S107000001020304EE\r\nS9030000FC\r\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"no end record",
     "S107000001020304EE\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"last line without line feed",
     "S107000001020304EE",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"lowercase digits",
     "S1070000aabbccddee\n",
     loadOk,
     {{0, 0xAA}, {1, 0xBB}, {2, 0xCC}, {3, 0xDD}}},
    {"leading blanks and tabs", " \t S1041234AB00\n", loadOk, {{0x1234, 0xAB}}},
    {"CR LF endings",
     "S1041234AB00\r\nS9030000FC\r\n",
     loadOk,
     {{0x1234, 0xAB}}},
    {"wrong checksum loads", "S1041234AB99\n", loadOk, {{0x1234, 0xAB}}},
    {"checksum missing", "S1041234AB\n", loadOk, {{0x1234, 0xAB}}},
    {"checksum cut short", "S1041234AB0\n", loadOk, {{0x1234, 0xAB}}},
    {"checksum missing after four bytes",
     "S107000001020304\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"checksum cut short at end of file",
     "S1070000010203040",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"surplus after one byte ignored",
     "S1040000ABCDEF0123\n",
     loadOk,
     {{0, 0xAB}}},
    {"surplus after the count ignored",
     "S1050010AABBCCDDEEFF\n",
     loadOk,
     {{0x10, 0xAA}, {0x11, 0xBB}}},
    {"blank after data ignored",
     "S1041234AB junk \x80\n",
     loadOk,
     {{0x1234, 0xAB}}},
    {"S2 and S3 addresses",
     "S2050023451100\nS3060000FFFE2200\n",
     loadOk,
     {{0x2345, 0x11}, {0xFFFE, 0x22}}},
    {"later write wins",
     "S1060000010203\nS1040001FF00\n",
     loadOk,
     {{0, 1}, {1, 0xFF}, {2, 3}}},
    {"records overlap",
     "S1050000AABB00\nS1040001CC00\n",
     loadOk,
     {{0, 0xAA}, {1, 0xCC}}},
    {"data above any ROM size", "S1048000AB00\n", loadOk, {{0x8000, 0xAB}}},

    // Records that skip or end.
    {"S0 and S5 unread",
     "S0\nS5\nS0zz \x80!\nS5 x\nS1040000AB00\n",
     loadOk,
     {{0, 0xAB}}},
    {"S0 and S5 without content", "S0\nS5\n", loadOk, {}},
    {"junk after S9", "S9030000FC\ngarbage\n", loadOk, {}},
    {"lines after S9 ignored",
     "S1040000AB00\nS9\nnot a record\n\n",
     loadOk,
     {{0, 0xAB}}},
    {"S7 ends", "S7\nS1040000AB00\n", loadOk, {}},
    {"S8 ends", "S8050000000000\n\n", loadOk, {}},
    {"S9 may end S3 records", "S3060000000101FF\nS9\nS4\n", loadOk, {{1, 1}}},
    {"count 03 stores nothing", "S1030000FC\n", loadOk, {}},
    {"count 00 stores nothing", "S1000000\n", loadOk, {}},
    {"count 03 needs only the address", "S1030000\n", loadOk, {}},
    {"no data never out of range",
     "S30500010000FA\nS2040100000A\n",
     loadOk,
     {}},

    // Syntax errors.
    {"blank line", "S1040000AB00\n\nS9\n", loadSyntaxError, {{0, 0xAB}}},
    {"blank line after four bytes",
     "S107000001020304EE\n\nS9030000FC\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"only blanks", "   \t\n", loadSyntaxError, {}},
    {"white space line", "  \t\r\n", loadSyntaxError, {}},
    {"blank last line", "S1040000AB00\n\n", loadSyntaxError, {{0, 0xAB}}},
    {"lowercase s", "s1040000AB00\n", loadSyntaxError, {}},
    {"lowercase s, four bytes", "s107000001020304EE\n", loadSyntaxError, {}},
    {"S alone", "S\n", loadSyntaxError, {}},
    {"S at end of file", "S", loadSyntaxError, {}},
    {"S4", "S4\n", loadSyntaxError, {}},
    {"S4 with a count", "S4030000FC\n", loadSyntaxError, {}},
    // Long enough for every S1 field: only the kind can fail it.
    {"S4 with whole fields", "S4070000000000AB00\n", loadSyntaxError, {}},
    {"S6", "S6030000FC\n", loadSyntaxError, {}},
    {"blank after S", "S 1040000AB00\n", loadSyntaxError, {}},
    {"blank after count", "S104 0000AB00\n", loadSyntaxError, {}},
    {"blank after the kind", "S1 07000001020304EE\n", loadSyntaxError, {}},
    {"blank inside data", "S1050000AB CD00\n", loadSyntaxError, {{0, 0xAB}}},
    {"count of one digit at end of file", "S10", loadSyntaxError, {}},
    {"no count at end of file", "S1", loadSyntaxError, {}},
    {"count not hex", "S1G40000AB00\n", loadSyntaxError, {}},
    {"address missing", "S103\n", loadSyntaxError, {}},
    {"address short", "S103000\n", loadSyntaxError, {}},
    {"S3 address short", "S3050000000\n", loadSyntaxError, {}},
    {"address not hex", "S10400x0AB00\n", loadSyntaxError, {}},
    {"line ends inside the second data byte",
     "S107000001020\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}}},
    {"line ends before last data byte",
     "S10700000102030\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}, {2, 3}}},
    {"data byte not hex",
     "S10600000102ZZ04\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}}},
    {"high byte before S", "\x80S1040000AB00\n", loadSyntaxError, {}},
    {"no-break space before S", "\xa0S1040000AB00\n", loadSyntaxError, {}},
    {"high byte in data", "S1050000AB\xc1\x81\n", loadSyntaxError, {{0, 0xAB}}},
    {"byte 0x80 as first data digit",
     "S1040000\x80"
     "1\n",
     loadSyntaxError,
     {}},
    {"NUL in count",
     std::string("S1\0\x34\x30\x30\x30\x30\x41\x42\n", 11),
     loadSyntaxError,
     {}},
    {"NUL in data",
     std::string("S1050000AB\0C\n", 13),
     loadSyntaxError,
     {{0, 0xAB}}},
    {"NUL in first data byte",
     std::string("S1040000A\0B\n", 12),
     loadSyntaxError,
     {}},
    {"NUL after data, then S9",
     std::string("S1040000AB\0zz\nS9\n", 17),
     loadOk,
     {{0, 0xAB}}},
    {"NUL after data ignored",
     std::string("S1041234AB\0zz\n", 14),
     loadOk,
     {{0x1234, 0xAB}}},
    {"error ends the load",
     "S1040000AB00\nX\nS1040001CD00\n",
     loadSyntaxError,
     {{0, 0xAB}}},

    // The range test, per stored byte, against 64 KiB.
    {"last cell", "S104FFFFAB00\n", loadOk, {{0xFFFF, 0xAB}}},
    {"S2 at 0x10000", "S205010000AB00\n", loadRangeError, {}},
    {"S3 far out", "S307FFFFFFFF010200\n", loadRangeError, {}},
    // Start addresses where start + length wraps in 32 bits.
    {"S3 of 250 bytes at FFFFFF06", longS3("FFFFFF06"), loadRangeError, {}},
    {"S2 at FFFFFF", "S205FFFFFFAB00\n", loadRangeError, {}},
    {"FFFF with a checksum stored", "S104FFFFAB52\n", loadOk, {{0xFFFF, 0xAB}}},
    {"FFFF then out of range",
     "S105FFFFABCD00\n",
     loadRangeError,
     {{0xFFFF, 0xAB}}},
    {"run across 0xFFFF", "S105FFFF010200\n", loadRangeError, {{0xFFFF, 1}}},
    {"bad digit beats range",
     "S105FFFF01ZZ00\n",
     loadSyntaxError,
     {{0xFFFF, 1}}},
    {"bad digit out of range", "S205010000ZZ00\n", loadSyntaxError, {}},
    {"bad first digit out of range", "S205010000XB00\n", loadSyntaxError, {}},
    {"short line beats range", "S105FFFF01\n", loadSyntaxError, {{0xFFFF, 1}}},

    // Pieces: a read takes at most 999 bytes, the line feed included.
    {"998 bytes and line feed is one line",
     padded("S1040000AB00", 998, ' ') + "\nS9\n",
     loadOk,
     {{0, 0xAB}}},
    {"999 bytes leave the line feed as a blank line",
     padded("S1040000AB00", 999, ' ') + "\nS9\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"999-byte end record stops first",
     padded("S9", 999, ' ') + "\n\n",
     loadOk,
     {}},
    {"998 characters and LF, blanks in front",
     paddedRecord(998),
     loadOk,
     {{0, 0xAB}}},
    {"999 characters, blanks in front: LF alone follows",
     paddedRecord(999),
     loadSyntaxError,
     {{0, 0xAB}}},
    {"1000 characters, blanks in front: the rest is no record",
     paddedRecord(1000),
     loadSyntaxError,
     {{0, 0xAB}}},
    {"999-character end record, blanks in front",
     std::string(997, ' ') + "S9\n",
     loadOk,
     {}},
    {"long S0 line: its rest is no record",
     "S0" + std::string(1200, '0') + "\n",
     loadSyntaxError,
     {}},
    // Leading white space up to the piece edge: the piece ends inside the
    // address (992) or inside the first data byte (990).
    {"992 blanks then a record",
     std::string(992, ' ') + "S1040000AB00\n",
     loadSyntaxError,
     {}},
    {"990 blanks then a record",
     std::string(990, ' ') + "S1060000010203\n",
     loadSyntaxError,
     {}},
    {"long line remainder is an error",
     padded("S1040000AB00", 1500, 'x') + "\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"long line remainder read as a record",
     padded("S1040000AB00", 999, ' ') + "S1040001CD00\nS9\n",
     loadOk,
     {{0, 0xAB}, {1, 0xCD}}},
    {"record cut by the piece end",
     padded("", 989, ' ') + "S1060000010203\n",
     loadSyntaxError,
     {{0, 1}}},
    {"three pieces",
     padded("S1040000AB00", 999, ' ') + padded("S1040001CD00", 999, ' ') +
         "S1040002EF00\n",
     loadOk,
     {{0, 0xAB}, {1, 0xCD}, {2, 0xEF}}},

    // At the reader's shortcuts and edges.
    // The common record's line end: a line feed right after the data or
    // after one checksum digit ends the line there.
    {"line feed right after the data, then X",
     "S1040000AB\nX\nS9\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"line feed after one checksum digit, then a blank line",
     "S1040000AB0\n\nS9\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"line feed right after the data, then a blank line",
     "S1040000AB\n\nS9\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    // A long run: its line feed is looked for past the run, right there.
    {"long record's line feed right after the data, then X",
     longS3("00000000", "\n") + "X\n" + quietLines(), loadSyntaxError,
     longS3Cells()},
    {"line feed right after the data, then S9",
     "S1040000AB\nS9\nX\n",
     loadOk,
     {{0, 0xAB}}},
    {"CR after the data", "S1040000AB\r\nS9\r\n", loadOk, {{0, 0xAB}}},
    {"CR after one checksum digit, then X",
     "S1040000AB0\r\nX\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"data record right after an S0 piece",
     "S0" + std::string(piece - 2, 'x') + "S1040001CD00\n",
     loadOk,
     {{1, 0xCD}}},
    // The end decided by a whole piece without a line feed.
    {"999-byte end record without a line feed",
     shortLine + "\n" + padded("S9", piece, ' '),
     loadOk,
     {{0, 0xAB}}},
    {"999-byte end record then junk",
     shortLine + "\n" + padded("S9", piece, ' ') + "junk",
     loadOk,
     {{0, 0xAB}}},
    // Short fields at the end of the file.
    {"short S3 address at end of file",
     shortLine + "\nS307000000",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"S3 address without data at end of file",
     shortLine + "\nS30700000000",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"S3 data cut at end of file",
     shortLine + "\nS3070000000112",
     loadSyntaxError,
     {{0, 0xAB}, {1, 0x12}}},
    {"short S2 address at end of file",
     shortLine + "\nS206000",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"short S1 count at end of file",
     shortLine + "\nS10",
     loadSyntaxError,
     {{0, 0xAB}}},

    // Lines longer than a piece whose outcome tells where they were cut
    // (cutLineCases): "S9" right after 998 bytes is cut inside; one more
    // byte before it leaves it whole for the next piece. A cut one byte
    // early or late changes both. The table's last rows.
    {"end record cut by the piece edge",
     padded(shortLine, piece - 1, ' ') + "S9\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"end record right after the piece edge",
     padded(shortLine, piece - 1, ' ') + "xS9\n",
     loadOk,
     {{0, 0xAB}}},
    {"S0 piece, end record cut by the piece edge",
     "S0" + std::string(piece - 3, 'x') + "S9\n",
     loadSyntaxError,
     {}},
    {"S0 piece, end record right after the piece edge",
     "S0" + std::string(piece - 2, 'x') + "S9\n",
     loadOk,
     {}},
};

// The rows of cutLineCases().
constexpr std::size_t cutLineRows = 4;

} // namespace

std::span<const Case> loaderCases() { return cases; }

std::span<const Case> cutLineCases() {
  return std::span<const Case>(cases).last(cutLineRows);
}

} // namespace kestro::test
