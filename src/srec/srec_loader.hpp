// Motorola S-record loader: fills the ROM image from an object file.
#pragma once

#include <cstddef>
#include <cstdio>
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

// Reads `in` from its current position up to the first end record (S7, S8,
// S9), the end of the file or the first error, storing data bytes of S1, S2
// and S3 records into `rom`. Prints nothing and does not close `in`. A stream
// with a descriptor is read through the descriptor, from its position, up to
// the end the file has when each block is read. Not reentrant: its buffers
// are static.
int loadObjectFile(std::FILE *in, RomImage &rom);

} // namespace kestro
