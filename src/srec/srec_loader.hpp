// Motorola S-record loader: fills the ROM image from an object file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "image/rom_image.hpp"

namespace kestro {

// Outcomes of loadObjectFile.
enum LoadError : int {
  loadOk = 0,
  loadSyntaxError = 1,
  loadRangeError = 2,
  // The stream failed before its end; never mistaken for the end of file.
  loadReadError = 3,
};

// Position of the first byte of `text` that is not C-locale white space
// (space, \t, \n, \v, \f, \r); text.size() when there is none.
std::size_t skipSpace(std::string_view text);

// True when `text` is non-empty and every byte is a hexadecimal digit.
bool isHexString(std::string_view text);

// The reader's seams, for the tests that split the input exactly there.
// Pieces are what a 1000-byte fgets() buffer takes: 999 bytes at most.
inline constexpr std::size_t loaderMaxPiece = 999;
// Large reads keep the system-call count per input megabyte small; 128 KiB
// still stays in the cache between the kernel's copy and the parse.
inline constexpr std::size_t loaderReadBlock = std::size_t{128} * 1024;
// The first reads bring smaller blocks, so that the input of a whole image
// in any common record shape (under 256 KiB) maps in a quarter of the
// buffer's pages; each new page costs about as much as parsing 4 KiB.
inline constexpr std::size_t loaderFirstReadBlock = std::size_t{32} * 1024;
inline constexpr std::size_t loaderFirstReads = 8;
// Each read lands in the buffer at its bytes' input offset modulo this.
inline constexpr std::size_t loaderReadAlignment = 4096;

// Where the loader takes its bytes from. `read` puts up to `room` bytes at
// `into` and returns how many, 0 at the end of the input or -1 on a read
// error. `startOffset` is the input offset of the first byte it gives.
struct ByteSource {
  long (*read)(void *context, char *into, std::size_t room);
  void *context;
  std::uint64_t startOffset;
};

// Loads from `source` as loadObjectFile loads from a stream, with the
// fastest of loaderVariants().
int loadFromSource(const ByteSource &source, RomImage &rom);

// The outcome of one piece (srec_loop.hpp).
enum class LineResult : int;

// One variant of the parse loop, per instruction set, as the hex module's:
// each runs the loop over whole pieces with its own decoding inlined, and
// every one loads exactly as the plain one does.
struct LoaderVariant {
  const char *name;
  LineResult (*loop)(const char *text, std::size_t starts,
                     std::size_t available, RomImage &rom, std::size_t &done);
};

// The variants the running CPU can execute: plain first, the fastest last.
std::span<const LoaderVariant> loaderVariants();

// loadFromSource with the loop of `variant`, chosen once for the whole load.
int loadFromSource(const ByteSource &source, RomImage &rom,
                   const LoaderVariant &variant);

// Reads `in` from its current position up to the first end record (S7, S8,
// S9), the end of the file or the first error, storing data bytes of S1, S2
// and S3 records into `rom`. Prints nothing and does not close `in`. A stream
// with a descriptor is read through the descriptor, from its position, up to
// the end the file has when each block is read. Not reentrant: its buffers
// are static.
int loadObjectFile(std::FILE *in, RomImage &rom);

} // namespace kestro
