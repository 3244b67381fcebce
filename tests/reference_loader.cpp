/*
 * Reads S-records line by line and stores their data bytes in the image, until a bad field, an
 * address out of range, an S7 to S9 record or the end of input. Each field is copied out, checked
 * for length and hex digits, and only then converted. The checksum is neither read nor compared,
 * and bytes stored before an error stay in the image.
 */
#include "reference_loader.hpp"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace kestro::test {
namespace {

// Classification in the C locale on single bytes: 0x80 and above are
// neither space nor digit.
bool isSpace(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 && std::isspace(byte) != 0;
}

bool isHexDigit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 && std::isxdigit(byte) != 0;
}

std::size_t skipSpace(const char *text) {
  std::size_t position = 0;
  while (isSpace(text[position])) {
    ++position;
  }
  return position;
}

bool isHexString(const char *text) {
  if (text[0] == '\0') {
    return false;
  }
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (!isHexDigit(text[i])) {
      return false;
    }
  }
  return true;
}

// Copies up to `count` characters of memLine from `cursor` into hex,
// stopping early at the end of the line; returns the number copied.
std::size_t copyField(const char *memLine, std::size_t cursor,
                      std::size_t count, char *hex) {
  std::size_t copied = 0;
  while (copied < count && memLine[cursor + copied] != '\0') {
    hex[copied] = memLine[cursor + copied];
    ++copied;
  }
  hex[copied] = '\0';
  return copied;
}

// Needs text that passed isHexString. Digits sort below letters in ASCII, so comparing with '9'
// tells them apart: 1F gives 1 * 16 + 15 = 31.
std::uint32_t hexValue(const char *hex) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; hex[i] != '\0'; ++i) {
    const char c = hex[i];
    const std::uint32_t digit =
        c <= '9' ? static_cast<std::uint32_t>(c - '0')
                 : static_cast<std::uint32_t>(std::tolower(c) - 'a' + 10);
    value = value * 16 + digit;
  }
  return value;
}

} // namespace

LoadOutcome referenceLoad(std::FILE *in, RomImage &rom) {
  char memLine[1000];
  char hex[100];
  for (;;) {
    // At most 999 characters come in at once; the rest of a longer line is parsed as a line of its
    // own.
    if (std::fgets(memLine, sizeof memLine, in) == nullptr) {
      return LoadOutcome::ok;
    }
    std::size_t cursor = skipSpace(memLine);
    // A blank line fails here, as skipping its line feed leaves only the terminator.
    if (memLine[cursor] != 'S') {
      return LoadOutcome::syntaxError;
    }
    ++cursor;
    std::size_t addressDigits = 0;
    switch (memLine[cursor]) {
    case '0':
    case '5':
      continue;
    case '7':
    case '8':
    case '9':
      return LoadOutcome::ok;
    case '1':
      addressDigits = 4;
      break;
    case '2':
      addressDigits = 6;
      break;
    case '3':
      addressDigits = 8;
      break;
    default:
      return LoadOutcome::syntaxError;
    }
    ++cursor;

    if (copyField(memLine, cursor, 2, hex) != 2 || !isHexString(hex)) {
      return LoadOutcome::syntaxError;
    }
    cursor += 2;
    long numCode = static_cast<long>(hexValue(hex));

    if (copyField(memLine, cursor, addressDigits, hex) != addressDigits ||
        !isHexString(hex)) {
      return LoadOutcome::syntaxError;
    }
    cursor += addressDigits;
    // The count covers address, data and checksum: S107FFFC leaves 7 - 2 = 5, so the loop takes 4
    // bytes. It is signed so that a count too small gives no pass.
    numCode -= static_cast<long>(addressDigits / 2);
    std::uint32_t addr = hexValue(hex);

    for (long i = 0; i < numCode - 1; ++i) {
      if (copyField(memLine, cursor, 2, hex) != 2) {
        return LoadOutcome::syntaxError;
      }
      cursor += 2;
      if (!isHexString(hex)) {
        return LoadOutcome::syntaxError;
      }
      const std::uint32_t data = hexValue(hex);
      // Tested per byte, after its digits: a bad digit wins over the range, and data ending
      // exactly at FFFF loads.
      if (addr >= 0x10000) {
        return LoadOutcome::rangeError;
      }
      rom[addr] = data;
      ++addr;
    }
  }
}

} // namespace kestro::test
