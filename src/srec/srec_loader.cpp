// Motorola S-record loader.
//
// A data record, fields at fixed positions right after the kind digit:
//
//   S1 cc aaaa       dd dd ... dd kk
//   S2 cc aaaaaa     dd dd ... dd kk
//   S3 cc aaaaaaaa   dd dd ... dd kk
//
//   cc  byte count: address bytes + data bytes + 1 checksum byte
//   a   load address, 2, 3 or 4 bytes
//   dd  data bytes, stored at consecutive addresses
//   kk  checksum, never read; everything after the last data byte is ignored
//
// S0 and S5 lines are skipped unread, S7, S8 and S9 end the load, any other
// kind is a syntax error. Leading white space is allowed; white space inside
// the fields is not.
//
// Lines are taken the way a 1000-byte fgets() buffer delivers them: at most
// 999 bytes, the line feed included. A longer physical line arrives as
// several pieces and each piece is handled as a line of its own. The reader
// below reproduces exactly those pieces from large blocks, without copying.
#include "srec/srec_loader.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestro {
namespace {

// memLine in the fgets() model: 999 bytes of line and a terminator.
constexpr std::size_t memLineSize = 1000;
constexpr std::size_t maxPiece = memLineSize - 1;

// Large reads keep the system-call count per input megabyte small.
constexpr std::size_t readBlockSize = std::size_t{64} * 1024;

// Value of a hexadecimal digit, or -1. Bytes of 0x80 and above are no
// digits, as in the C locale.
constexpr std::array<std::int8_t, 256> hexValues = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = -1;
  }
  for (int c = '0'; c <= '9'; ++c) {
    table[c] = static_cast<std::int8_t>(c - '0');
  }
  for (int c = 'a'; c <= 'f'; ++c) {
    table[c] = static_cast<std::int8_t>(c - 'a' + 10);
    table[c - 'a' + 'A'] = static_cast<std::int8_t>(c - 'a' + 10);
  }
  return table;
}();

constexpr int hexValue(char c) {
  return hexValues[static_cast<unsigned char>(c)];
}

// Value of the byte spelt by the two digits at `digits`, or -1.
constexpr int hexByte(const char *digits) {
  const int high = hexValue(digits[0]);
  const int low = hexValue(digits[1]);
  return (high | low) < 0 ? -1 : high << 4 | low;
}

constexpr bool isSpaceByte(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class LineResult { next, end, syntaxError, rangeError };

// Value of the `digits` hexadecimal digits at `text`, or -1 when one is not.
std::int64_t readHexField(const char *text, std::size_t digits) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The vector decoders below test each digit d the same way: d is '0'..'9'
// when d - '0' is 0..9 as a signed byte, 'A'..'F' or 'a'..'f' when
// (d | 0x20) - 'a' is 0..5; bytes of 0x80 and above fall outside both. Each
// 16-bit lane then holds a pair, high digit in its low byte, and becomes
// high * 16 + low, zero-extended, before widening to the 32-bit cells. They
// return how many cells they filled, or -1 when a step holds a bad digit;
// that step writes nothing.
#if defined(__SSE2__)
constexpr bool haveSse2 = true;

long decodeSse2(const char *text, std::size_t n, std::uint32_t *cells) {
  const __m128i minusOne = _mm_set1_epi8(-1);
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i c =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 2 * i));
    const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i l =
        _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(d, minusOne),
                                          _mm_cmplt_epi8(d, _mm_set1_epi8(10)));
    const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(l, minusOne),
                                           _mm_cmplt_epi8(l, _mm_set1_epi8(6)));
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) {
      return -1;
    }
    const __m128i value = _mm_or_si128(
        _mm_and_si128(isDigit, d),
        _mm_andnot_si128(isDigit, _mm_add_epi8(l, _mm_set1_epi8(10))));
    const __m128i bytes = _mm_or_si128(
        _mm_and_si128(_mm_slli_epi16(value, 4), _mm_set1_epi16(0xF0)),
        _mm_srli_epi16(value, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + i),
                     _mm_unpacklo_epi16(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + i + 4),
                     _mm_unpackhi_epi16(bytes, zero));
  }
  return static_cast<long>(i);
}
#else
constexpr bool haveSse2 = false;

long decodeSse2(const char *, std::size_t, std::uint32_t *) { return 0; }
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// AVX2 doubles the step; the tool picks it at run time, so the binary still
// runs on any x86-64.
__attribute__((target("avx2"))) long decodeAvx2(const char *text, std::size_t n,
                                                std::uint32_t *cells) {
  const __m256i minusOne = _mm256_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i c =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + 2 * i));
    const __m256i d = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    const __m256i l = _mm256_sub_epi8(
        _mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isDigit =
        _mm256_and_si256(_mm256_cmpgt_epi8(d, minusOne),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(10), d));
    const __m256i isLetter =
        _mm256_and_si256(_mm256_cmpgt_epi8(l, minusOne),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(6), l));
    if (_mm256_movemask_epi8(_mm256_or_si256(isDigit, isLetter)) != -1) {
      return -1;
    }
    const __m256i value = _mm256_blendv_epi8(
        _mm256_add_epi8(l, _mm256_set1_epi8(10)), d, isDigit);
    const __m256i bytes = _mm256_or_si256(
        _mm256_and_si256(_mm256_slli_epi16(value, 4), _mm256_set1_epi16(0xF0)),
        _mm256_srli_epi16(value, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(cells + i),
                        _mm256_cvtepu16_epi32(_mm256_castsi256_si128(bytes)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i *>(cells + i + 8),
        _mm256_cvtepu16_epi32(_mm256_extracti128_si256(bytes, 1)));
  }
  return static_cast<long>(i);
}

// A load of the CPU model that libgcc fills in at start-up; no cached copy,
// whose guard would pull in the C++ runtime library.
bool haveAvx2() { return __builtin_cpu_supports("avx2") != 0; }
#else
long decodeAvx2(const char *, std::size_t, std::uint32_t *) { return 0; }
bool haveAvx2() { return false; }
#endif

// Decodes the `n` bytes spelt by the 2n hexadecimal digits at `text` into
// `cells`; false at a character that is not a digit.
bool decodeRun(const char *text, std::size_t n, std::uint32_t *cells) {
  std::size_t i = 0;
  for (auto *step :
       {haveAvx2() ? decodeAvx2 : nullptr, haveSse2 ? decodeSse2 : nullptr}) {
    if (step != nullptr) {
      const long done = step(text + 2 * i, n - i, cells + i);
      if (done < 0) {
        // Byte by byte from there, so every byte before the bad digit is
        // stored, as with any other failing record.
        break;
      }
      i += static_cast<std::size_t>(done);
    }
  }
  for (; i < n; ++i) {
    const int value = hexByte(text + 2 * i);
    if (value < 0) {
      return false;
    }
    cells[i] = static_cast<std::uint32_t>(value);
  }
  return true;
}

// Handles one piece. Positions at or past `length` behave as the string
// terminator: a field that reaches there is short, hence a syntax error. A
// NUL byte inside the piece ends the text the same way: wherever the parser
// would examine one, it fails as a non-digit just as a short field would.
LineResult handleLine(const char *line, std::size_t length, RomImage &rom) {
  std::size_t cursor = skipSpace({line, length});
  if (cursor >= length || line[cursor] != 'S') {
    return LineResult::syntaxError;
  }
  ++cursor;
  const char kind = cursor < length ? line[cursor] : '\0';
  std::size_t addressDigits = 0;
  switch (kind) {
  case '0':
  case '5':
    return LineResult::next;
  case '7':
  case '8':
  case '9':
    return LineResult::end;
  case '1':
  case '2':
  case '3':
    addressDigits = 2 * static_cast<std::size_t>(kind - '0' + 1);
    break;
  default:
    return LineResult::syntaxError;
  }
  ++cursor;

  if (length - cursor < 2) {
    return LineResult::syntaxError;
  }
  const std::int64_t count = readHexField(line + cursor, 2);
  if (count < 0) {
    return LineResult::syntaxError;
  }
  cursor += 2;

  if (length - cursor < addressDigits) {
    return LineResult::syntaxError;
  }
  const std::int64_t address = readHexField(line + cursor, addressDigits);
  if (address < 0) {
    return LineResult::syntaxError;
  }
  cursor += addressDigits;

  // The count covers the address, the data and the checksum byte.
  const std::int64_t dataBytes =
      count - static_cast<std::int64_t>(addressDigits / 2) - 1;
  if (dataBytes <= 0) {
    return LineResult::next;
  }
  const auto n = static_cast<std::size_t>(dataBytes);
  auto addr = static_cast<std::uint32_t>(address);
  const char *data = line + cursor;

  // Against the room left, never addr + n: with a 32-bit size_t that sum
  // wraps for a run near 0xFFFFFFFF.
  if (length - cursor >= 2 * n && addr < romImageBytes &&
      n <= romImageBytes - addr) {
    // Whole run present and in range: only the digits can fail.
    return decodeRun(data, n, rom.data() + addr) ? LineResult::next
                                                 : LineResult::syntaxError;
  }

  // Per byte, in order: present, two digits, then inside the image.
  for (std::size_t i = 0; i < n; ++i, ++addr) {
    if (length - cursor < 2) {
      return LineResult::syntaxError;
    }
    const int value = hexByte(line + cursor);
    if (value < 0) {
      return LineResult::syntaxError;
    }
    if (addr >= romImageBytes) {
      return LineResult::rangeError;
    }
    rom[addr] = static_cast<std::uint32_t>(value);
    cursor += 2;
  }
  return LineResult::next;
}

// Appends up to `room` bytes from `in`; returns the count, 0 at the end of
// the file, -1 on a read error. A plain read() on the descriptor returns as
// soon as a pipe has data, so a producer that keeps its end open after the
// end record does not stall the load.
long readSome(std::FILE *in, char *into, std::size_t room) {
  const int fd = fileno(in);
  if (fd < 0) { // a stream without a descriptor, such as fmemopen()
    const std::size_t got = std::fread(into, 1, room, in);
    if (got == 0 && std::ferror(in)) {
      return -1;
    }
    return static_cast<long>(got);
  }
  for (;;) {
#if defined(_WIN32)
    // The descriptor of a stream opened "rb": no CR or 0x1A handling.
    const int got = _read(fd, into, static_cast<unsigned>(room));
#else
    const ssize_t got = ::read(fd, into, room);
#endif
    if (got >= 0) {
      return static_cast<long>(got);
    }
    if (errno != EINTR) {
      return -1;
    }
  }
}

} // namespace

std::size_t skipSpace(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size() && isSpaceByte(text[position])) {
    ++position;
  }
  return position;
}

bool isHexString(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (hexValue(c) < 0) {
      return false;
    }
  }
  return true;
}

int loadObjectFile(std::FILE *in, RomImage &rom) {
  // Room for one block after a carried-over partial piece.
  std::array<char, readBlockSize + maxPiece> buffer;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool atEof = false;

  for (;;) {
    std::size_t available = end - begin;
    const char *newline = static_cast<const char *>(
        std::memchr(buffer.data() + begin, '\n',
                    available < maxPiece ? available : maxPiece));

    // Top up until the next piece is whole: a line feed in reach, a full
    // 999 bytes, or the end of the file.
    while (newline == nullptr && available < maxPiece && !atEof) {
      if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, available);
        begin = 0;
        end = available;
      }
      const long got = readSome(in, buffer.data() + end, buffer.size() - end);
      if (got < 0) {
        return loadReadError;
      }
      if (got == 0) {
        atEof = true;
      }
      end += static_cast<std::size_t>(got);
      const std::size_t scanned = available;
      available = end - begin;
      const std::size_t reach = available < maxPiece ? available : maxPiece;
      newline = static_cast<const char *>(
          std::memchr(buffer.data() + begin + scanned, '\n', reach - scanned));
    }

    if (available == 0) {
      return loadOk;
    }
    const std::size_t length =
        newline != nullptr
            ? static_cast<std::size_t>(newline - (buffer.data() + begin)) + 1
            : (available < maxPiece ? available : maxPiece);

    switch (handleLine(buffer.data() + begin, length, rom)) {
    case LineResult::next:
      break;
    case LineResult::end:
      return loadOk;
    case LineResult::syntaxError:
      return loadSyntaxError;
    case LineResult::rangeError:
      return loadRangeError;
    }
    begin += length;
  }
}

} // namespace kestro
