#include "srec/record.hpp"

#include <cstdint>
#include <string_view>

#include "hex/hex.hpp"
#include "srec/piece_rule.hpp"

namespace kestro {
namespace {

constexpr bool isSpaceByte(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Value of the `digits` hexadecimal digits at `text`, all of them digits
// (isHexString).
std::uint32_t readHexField(const char *text, std::size_t digits) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    value = value * 16 + static_cast<std::uint32_t>(hexDigitValue(text[i]));
  }
  return value;
}

// Position of the first byte of `text` that is not C-locale white space
// (space, \t, \n, \v, \f, \r); text.size() when there is none.
std::size_t skipSpace(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size() && isSpaceByte(text[position])) {
    ++position;
  }
  return position;
}

// True when `text` is non-empty and every byte is a hexadecimal digit: the
// grammar's check of the count and address fields.
bool isHexString(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (hexDigitValue(c) < 0) {
      return false;
    }
  }
  return true;
}

} // namespace

// Positions at or past `length` behave as the string terminator: a field
// that reaches there is short, hence a syntax error. A NUL byte inside the
// piece ends the text the same way: wherever the parser would examine one,
// it fails as a non-digit just as a short field would.
PieceOutcome parsePiece(const char *piece, std::size_t length, RomImage &rom,
                        DecodeFunction decode) {
  std::size_t cursor = skipSpace({piece, length});
  if (cursor >= length || piece[cursor] != 'S') {
    return PieceOutcome::syntaxError;
  }
  ++cursor;
  const char kind = cursor < length ? piece[cursor] : '\0';
  switch (kind) {
  case '0':
  case '5':
    return PieceOutcome::next;
  case '7':
  case '8':
  case '9':
    return PieceOutcome::end;
  default:
    break;
  }
  const unsigned addressBytes = dataRecordAddressBytes(kind);
  if (addressBytes == 0) {
    return PieceOutcome::syntaxError;
  }
  const std::size_t addressDigits = 2 * std::size_t{addressBytes};
  ++cursor;

  // Count and address: complete fields of digits, or a syntax error.
  if (length - cursor < 2 || !isHexString({piece + cursor, 2})) {
    return PieceOutcome::syntaxError;
  }
  const auto count = static_cast<int>(readHexField(piece + cursor, 2));
  cursor += 2;
  if (length - cursor < addressDigits ||
      !isHexString({piece + cursor, addressDigits})) {
    return PieceOutcome::syntaxError;
  }
  const std::uint32_t address = readHexField(piece + cursor, addressDigits);
  cursor += addressDigits;

  const int dataBytes = dataBytesOf(count, addressBytes);
  if (dataBytes <= 0) {
    return PieceOutcome::next;
  }
  const auto n = static_cast<std::size_t>(dataBytes);
  std::uint32_t addr = address;
  const char *data = piece + cursor;

  if (length - cursor >= 2 * n && runFitsImage(addr, n)) {
    // Whole run present and in range: only the digits can fail.
    // The bytes before a bad digit are stored all the same.
    return decode(data, n, rom.data() + addr) == n ? PieceOutcome::next
                                                   : PieceOutcome::syntaxError;
  }

  // Per byte, in order: present, two digits, then inside the image. One of
  // the n bytes fails a check: were all n present and inside the image, the
  // run would have taken the branch above.
  for (;; ++addr) {
    if (length - cursor < 2) {
      return PieceOutcome::syntaxError;
    }
    const int value = hexPairValue(piece + cursor);
    if (value < 0) {
      return PieceOutcome::syntaxError;
    }
    if (addr >= romImageBytes) {
      return PieceOutcome::rangeError;
    }
    rom[addr] = static_cast<RomCell>(value);
    cursor += 2;
  }
}

PieceOutcome cutAndParsePiece(const char *piece, std::size_t window,
                              RomImage &rom, DecodeFunction decode,
                              std::size_t &length) {
  const std::size_t lineFeed = firstLineFeed(piece, 0, window);
  // A window shorter than a piece is the input's end: the loops hand on
  // decided pieces only.
  length = pieceLength(lineFeed, window, true);
  return parsePiece(piece, length, rom, decode);
}

} // namespace kestro
