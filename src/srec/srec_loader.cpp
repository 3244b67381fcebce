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

#include <iterator>

#include "hex/hex_variants.hpp"
#include "image/scratch.hpp"
#if defined(KESTRO_HEX_SSE2)
#include "hex/hex_x86.hpp"
#endif

#define KESTRO_LOOP_TARGET
#include "srec/srec_loop.hpp"

namespace kestro {
namespace {

constexpr std::size_t maxPiece = loaderMaxPiece;
constexpr std::size_t readBlockSize = loaderReadBlock;
constexpr std::size_t copyAlignment = loaderReadAlignment;
// The buffer's bytes in use while the reads bring small blocks, and then.
constexpr std::size_t firstWindow =
    copyAlignment + maxPiece + loaderFirstReadBlock;
constexpr std::size_t fullWindow = copyAlignment + maxPiece + readBlockSize;
// A top-up starts at most a page and a piece into the buffer and reads
// until it holds a piece: it never finds the window full.
static_assert(copyAlignment + 2 * maxPiece < firstWindow &&
              firstWindow <= fullWindow);

constexpr bool isSpaceByte(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Value of the `digits` hexadecimal digits at `text`, or -1 when one is not.
std::int64_t readHexField(const char *text, std::size_t digits) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// Handles one piece. Positions at or past `length` behave as the string
// terminator: a field that reaches there is short, hence a syntax error. A
// NUL byte inside the piece ends the text the same way: wherever the parser
// would examine one, it fails as a non-digit just as a short field would.
LineResult handleLine(const char *line, std::size_t length, RomImage &rom,
                      DecodeFunction decode) {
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

  // Count and address: complete fields of digits, or a syntax error.
  if (length - cursor < 2 || !isHexString({line + cursor, 2})) {
    return LineResult::syntaxError;
  }
  const std::int64_t count = readHexField(line + cursor, 2);
  cursor += 2;

  if (length - cursor < addressDigits ||
      !isHexString({line + cursor, addressDigits})) {
    return LineResult::syntaxError;
  }
  const std::int64_t address = readHexField(line + cursor, addressDigits);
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

  // Against the room left, never addr + n: that wraps where size_t has 32
  // bits.
  if (length - cursor >= 2 * n && addr < romImageBytes &&
      n <= romImageBytes - addr) {
    // Whole run present and in range: only the digits can fail.
    // The bytes before a bad digit are stored all the same.
    return decode(data, n, rom.data() + addr) == n ? LineResult::next
                                                   : LineResult::syntaxError;
  }

  // Per byte, in order: present, two digits, then inside the image.
  for (std::size_t i = 0; i < n; ++i, ++addr) {
    if (length - cursor < 2) {
      return LineResult::syntaxError;
    }
    const int value = hexPairValue(line + cursor);
    if (value < 0) {
      return LineResult::syntaxError;
    }
    if (addr >= romImageBytes) {
      return LineResult::rangeError;
    }
    rom[addr] = static_cast<RomCell>(value);
    cursor += 2;
  }
  return LineResult::next;
}

// Appends up to `room` bytes from `in`; returns the count, 0 at the end of
// the file, -1 on a read error. A plain read() on the descriptor returns as
// soon as a pipe has data, so a producer that keeps its end open after the
// end record does not stall the load.
long readSome(void *context, char *into, std::size_t room) {
  auto *in = static_cast<std::FILE *>(context);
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

#if !defined(_WIN32)
// The build asks for 64-bit file offsets: on a 32-bit C library, without
// them, fopen() refuses an input of 2 GiB or more and lseek() overflows.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
#endif

// The stream's offset; 0 when it has none, as a pipe.
std::uint64_t startOffset(std::FILE *in) {
  const int fd = fileno(in);
  if (fd < 0) {
    return 0;
  }
#if defined(_WIN32)
  const long long offset = _lseeki64(fd, 0, SEEK_CUR);
#else
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
#endif
  return offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
}

int outcomeOf(LineResult result) {
  switch (result) {
  case LineResult::syntaxError:
    return loadSyntaxError;
  case LineResult::rangeError:
    return loadRangeError;
  default:
    return loadOk;
  }
}

struct PlainCodec {
  static std::size_t decode(const char *digits, std::size_t n, RomCell *cells) {
    return decodePairs(digits, n, cells);
  }
  static std::uint64_t lineFeeds(const char *text) {
    return lineFeedsPlain(text);
  }
  static bool readHeader(const char *fields, unsigned addressBytes, int &count,
                         std::int64_t &address) {
    return readHeaderPlain(fields, addressBytes, count, address);
  }
  static constexpr DecodeFunction outOfLine = decodePlain;
};

LineResult loadPiecesPlain(const char *text, std::size_t starts,
                           std::size_t available, RomImage &rom,
                           std::size_t &done) {
  return loadPiecesWith<PlainCodec>(text, starts, available, rom, done);
}

#if defined(KESTRO_HEX_SSE2)
struct Sse2Codec {
  static std::size_t decode(const char *digits, std::size_t n, RomCell *cells) {
    return decodeRunSse2(digits, n, cells);
  }
  static std::uint64_t lineFeeds(const char *text) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    std::uint64_t flags = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * k));
      const auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
      flags |= std::uint64_t{mask} << (16 * k);
    }
    return flags;
  }
  static bool readHeader(const char *fields, unsigned addressBytes, int &count,
                         std::int64_t &address) {
    return readHeaderPlain(fields, addressBytes, count, address);
  }
  static constexpr DecodeFunction outOfLine = decodeSse2;
};

LineResult loadPiecesSse2(const char *text, std::size_t starts,
                          std::size_t available, RomImage &rom,
                          std::size_t &done) {
  return loadPiecesWith<Sse2Codec>(text, starts, available, rom, done);
}
#endif

// Each variant needs the CPU features of those before it, as the hex
// module's do.
constexpr LoaderVariant variants[] = {
    {"plain", loadPiecesPlain},
#if defined(KESTRO_HEX_SSE2)
    {"sse2", loadPiecesSse2},
#endif
#if defined(KESTRO_HEX_AVX2)
    {"avx2", loadPiecesAvx2},
#endif
};

} // namespace

LineResult handleOtherPiece(const char *piece, std::size_t window,
                            RomImage &rom, DecodeFunction decode,
                            std::size_t &length) {
  const char *newline =
      static_cast<const char *>(std::memchr(piece, '\n', window));
  length = newline != nullptr ? static_cast<std::size_t>(newline - piece) + 1
                              : window;
  return handleLine(piece, length, rom, decode);
}

std::span<const LoaderVariant> loaderVariants() {
  return {variants, runnableVariants(std::size(variants))};
}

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
    if (hexDigitValue(c) < 0) {
      return false;
    }
  }
  return true;
}

int loadObjectFile(std::FILE *in, RomImage &rom) {
  return loadFromSource({readSome, in, startOffset(in)}, rom);
}

int loadFromSource(const ByteSource &source, RomImage &rom) {
  return loadFromSource(source, rom, loaderVariants().back());
}

int loadFromSource(const ByteSource &source, RomImage &rom,
                   const LoaderVariant &variant) {
  // Room for one block after a carried-over partial piece placed anywhere
  // in the first page; page-aligned, as the scratch buffer is.
  auto &buffer = scratchAs<std::array<char, fullWindow>>(firstWindow);
  std::size_t window = firstWindow;
  std::size_t reads = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool atEof = false;
  // Offset of the next read in the stream, modulo the alignment.
  auto streamOffset =
      static_cast<std::size_t>(source.startOffset % copyAlignment);

  for (;;) {
    std::size_t available = end - begin;
    if (available < maxPiece && !atEof) {
      // Top up until the next piece is whole: a line feed in reach, a full
      // 999 bytes, or the end of the file. No more than that, so a pipe
      // whose writer stays open after the end record does not stall.
      const char *newline = static_cast<const char *>(
          std::memchr(buffer.data() + begin, '\n', available));
      while (newline == nullptr && available < maxPiece && !atEof) {
        // Each read lands where its bytes have the offset within a page
        // that they have in the file: the kernel's copy then runs at full
        // speed (on the AMD CPU it was measured on, 3.5 times slower when
        // the destination's offset is 1 to 31 bytes past the source's). A
        // read that follows the bytes before it lands there already.
        const std::size_t to =
            available +
            (streamOffset - available % copyAlignment) % copyAlignment;
        if (to != end) {
          std::memmove(buffer.data() + (to - available), buffer.data() + begin,
                       available);
          begin = to - available;
          end = to;
        }
        if (reads++ == loaderFirstReads) {
          prefault(buffer.data() + window, fullWindow - window);
          window = fullWindow;
        }
        const long got =
            source.read(source.context, buffer.data() + end, window - end);
        if (got < 0) {
          return loadReadError;
        }
        if (got == 0) {
          atEof = true;
        }
        end += static_cast<std::size_t>(got);
        streamOffset =
            (streamOffset + static_cast<std::size_t>(got)) % copyAlignment;
        const std::size_t scanned = available;
        available = end - begin;
        const std::size_t reach = available < maxPiece ? available : maxPiece;
        newline = static_cast<const char *>(std::memchr(
            buffer.data() + begin + scanned, '\n', reach - scanned));
      }
    }
    if (available == 0) {
      return loadOk;
    }
    // The pieces that start before `starts` are whole in the buffer: every
    // one at the end of the file, those a full piece or more before the
    // buffer's end, or else the one whose line feed the top-up found.
    const std::size_t starts = atEof ? available
                               : available >= maxPiece
                                   ? available - (maxPiece - 1)
                                   : 1;
    std::size_t done = 0;
    const LineResult result =
        variant.loop(buffer.data() + begin, starts, available, rom, done);
    if (result != LineResult::next) {
      return outcomeOf(result);
    }
    begin += done;
  }
}

} // namespace kestro
