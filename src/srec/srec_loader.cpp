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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#endif

#include "hex/hex.hpp"

namespace kestro {
namespace {

// memLine in the fgets() model: 999 bytes of line and a terminator.
constexpr std::size_t memLineSize = 1000;
constexpr std::size_t maxPiece = memLineSize - 1;

// Large reads keep the system-call count per input megabyte small.
constexpr std::size_t readBlockSize = std::size_t{64} * 1024;

// A regular file with more than this left is mapped instead of read: the
// kernel then copies nothing. Below it, one or two reads cost less than
// setting up and tearing down the mapping.
constexpr std::size_t mapThreshold = std::size_t{256} * 1024;

constexpr bool isSpaceByte(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class LineResult { next, end, syntaxError, rangeError };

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
                      const HexVariant &hex) {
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
    return hex.decode(data, n, rom.data() + addr) == n
               ? LineResult::next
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

// The common record, handled before its piece's end is known: a data
// record right at the piece start whose count and address are digits, whose
// run lies in the image and ends inside `window`. Its header holds no line
// feed, so the piece ends past the header; a line feed among the data digits
// stops the decoding as a bad digit would, which is the syntax error the
// shorter piece gives too, with the same bytes stored before it; so the line
// feed is looked for only past the last data byte. False, with nothing
// stored, for any other piece.
bool handleCommonRecord(const char *piece, std::size_t window, RomImage &rom,
                        const HexVariant &hex, std::size_t &length,
                        LineResult &result) {
  // 'S', the kind, the count and the shortest address.
  if (window < 8 || piece[0] != 'S') {
    return false;
  }
  const auto kind = static_cast<unsigned char>(piece[1] - '1');
  if (kind > 2) {
    return false;
  }
  const std::size_t addressDigits = 2 * std::size_t{kind} + 4;
  const std::size_t dataStart = 4 + addressDigits;
  if (window < dataStart) {
    return false;
  }
  const std::int64_t count = readHexField(piece + 2, 2);
  const std::int64_t address = readHexField(piece + 4, addressDigits);
  const std::int64_t dataBytes =
      count - static_cast<std::int64_t>(addressDigits / 2) - 1;
  // A negative count or address fails here too.
  if (dataBytes <= 0 || address < 0 ||
      address >= static_cast<std::int64_t>(romImageBytes)) {
    return false;
  }
  const auto n = static_cast<std::size_t>(dataBytes);
  const auto addr = static_cast<std::size_t>(address);
  if (n > romImageBytes - addr || 2 * n > window - dataStart) {
    return false;
  }
  if (hex.decode(piece + dataStart, n, rom.data() + addr) != n) {
    result = LineResult::syntaxError;
    return true;
  }
  // Usually the checksum and the line end follow: a short look first.
  std::size_t position = dataStart + 2 * n;
  const std::size_t near = window - position < 4 ? window : position + 4;
  while (position < near && piece[position] != '\n') {
    ++position;
  }
  if (position == near && near < window) {
    const char *newline = static_cast<const char *>(
        std::memchr(piece + near, '\n', window - near));
    position =
        newline != nullptr ? static_cast<std::size_t>(newline - piece) : window;
  }
  length = position < window ? position + 1 : window;
  result = LineResult::next;
  return true;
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

// Handles the piece at the start of `available` bytes, all of them in
// memory up to the piece's end: the bytes up to and including the first line
// feed among the first 999, or those 999 bytes. Sets `length` to its size.
LineResult nextPiece(const char *piece, std::size_t available, RomImage &rom,
                     const HexVariant &hex, std::size_t &length) {
  const std::size_t window = available < maxPiece ? available : maxPiece;
  LineResult result = LineResult::next;
  if (!handleCommonRecord(piece, window, rom, hex, length, result)) {
    const char *newline =
        static_cast<const char *>(std::memchr(piece, '\n', window));
    length = newline != nullptr ? static_cast<std::size_t>(newline - piece) + 1
                                : window;
    result = handleLine(piece, length, rom, hex);
  }
  return result;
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

#if !defined(_WIN32)
constexpr int notMapped = -1;

// The mapping is parsed in regions of this size, and each region is given
// back before the next one is touched, so the resident set stays small
// however large the file. 2 MiB: the kernel may map a file's pages in huge
// pages of that size; a multiple of every page size.
constexpr std::size_t regionSize = std::size_t{2} << 20;

// Loads the `size` bytes at `map` + `skip`. The pieces that start within
// one piece of a region's end are parsed from a copy, made before the region
// is given back; every other piece lies inside its region.
int loadMapped(char *map, std::size_t skip, std::size_t size, RomImage &rom,
               const HexVariant &hex) {
  const std::size_t total = skip + size;
  std::size_t released = 0;
  std::size_t position = skip;
  static std::array<char, 2 * maxPiece> seam;
  while (position < total) {
    const std::size_t regionEnd = (position / regionSize + 1) * regionSize;
    std::size_t length = 0;
    if (regionEnd - position >= maxPiece || regionEnd >= total) {
      const LineResult result =
          nextPiece(map + position, total - position, rom, hex, length);
      if (result != LineResult::next) {
        return outcomeOf(result);
      }
      position += length;
      continue;
    }
    const std::size_t tail = regionEnd - position;
    const std::size_t more =
        total - regionEnd < maxPiece ? total - regionEnd : maxPiece;
    std::memcpy(seam.data(), map + position, tail);
    ::madvise(map + released, regionEnd - released, MADV_DONTNEED);
    released = regionEnd;
    std::memcpy(seam.data() + tail, map + regionEnd, more);
    // Each piece here sees what it would see in the mapping: 999 bytes, or
    // what is left of the file when that is less.
    std::size_t done = 0;
    while (done < tail) {
      const LineResult result =
          nextPiece(seam.data() + done, tail + more - done, rom, hex, length);
      if (result != LineResult::next) {
        return outcomeOf(result);
      }
      done += length;
    }
    position += done;
  }
  return loadOk;
}

// Where a SIGBUS during the mapped load returns to: another process cut the
// file short under the mapping. The tool has one thread.
sigjmp_buf busReturn;

extern "C" void onBusError(int) { siglongjmp(busReturn, 1); }

// Loads a regular file by mapping what is left of it from the descriptor's
// position; notMapped, having read nothing, when it is no such file, too
// small, or cannot be mapped. A file cut short while it is being loaded is a
// read error, not a SIGBUS death.
int loadMappedFile(std::FILE *in, RomImage &rom, const HexVariant &hex) {
  const int fd = fileno(in);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return notMapped;
  }
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || position > info.st_size) {
    return notMapped;
  }
  // In 64 bits: off_t and size_t may differ in width.
  const auto left = static_cast<std::uint64_t>(info.st_size - position);
  if (left <= mapThreshold || left > SIZE_MAX / 2) {
    return notMapped;
  }
  const auto pageMask = static_cast<off_t>(::sysconf(_SC_PAGESIZE)) - 1;
  const off_t mapStart = position & ~pageMask;
  const auto skip = static_cast<std::size_t>(position - mapStart);
  const auto size = static_cast<std::size_t>(left);
  void *map =
      ::mmap(nullptr, skip + size, PROT_READ, MAP_PRIVATE, fd, mapStart);
  if (map == MAP_FAILED) {
    return notMapped;
  }

  struct sigaction onBus {};
  struct sigaction before {};
  onBus.sa_handler = onBusError;
  sigemptyset(&onBus.sa_mask);
  ::sigaction(SIGBUS, &onBus, &before);
  const int outcome =
      sigsetjmp(busReturn, 1) == 0
          ? loadMapped(static_cast<char *>(map), skip, size, rom, hex)
          : loadReadError;
  ::sigaction(SIGBUS, &before, nullptr);
  ::munmap(map, skip + size);
  return outcome;
}
#endif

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
    if (hexDigitValue(c) < 0) {
      return false;
    }
  }
  return true;
}

int loadObjectFile(std::FILE *in, RomImage &rom) {
  const HexVariant &hex = hexCodec();
#if !defined(_WIN32)
  const int mapped = loadMappedFile(in, rom, hex);
  if (mapped != notMapped) {
    return mapped;
  }
#endif
  // Room for one block after a carried-over partial piece.
  static std::array<char, readBlockSize + maxPiece> buffer;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool atEof = false;

  for (;;) {
    std::size_t available = end - begin;
    if (available < maxPiece && !atEof) {
      // Top up until the next piece is whole: a line feed in reach, a full
      // 999 bytes, or the end of the file. No more than that, so a pipe
      // whose writer stays open after the end record does not stall.
      const char *newline = static_cast<const char *>(
          std::memchr(buffer.data() + begin, '\n', available));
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
        newline = static_cast<const char *>(std::memchr(
            buffer.data() + begin + scanned, '\n', reach - scanned));
      }
    }
    if (available == 0) {
      return loadOk;
    }
    std::size_t length = 0;
    const LineResult result =
        nextPiece(buffer.data() + begin, available, rom, hex, length);
    if (result != LineResult::next) {
      return outcomeOf(result);
    }
    begin += length;
  }
}

} // namespace kestro
