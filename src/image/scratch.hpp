// One static buffer for the run's large texts, which are never alive at
// the same time: the loader's input buffer, then the parts of rom.dat's
// text, then that of each lane file. Shared, the run maps in and zeroes
// fewer pages than with a buffer for each.
#pragma once

#include <array>
#include <cstddef>
#include <new>

#include "image/prefault.hpp"

namespace kestro {

// Room for the largest of them, the loader's buffer (a page, a piece and a
// read block), in whole pages; each user checks that it fits.
inline constexpr std::size_t scratchBytes = std::size_t{136} * 1024;

alignas(4096) inline std::array<char, scratchBytes> scratch;

// The scratch buffer as a `Text` (an array of char that fits), its first
// `mapped` bytes mapped in: what it held before is gone.
template <class Text> Text &scratchAs(std::size_t mapped = sizeof(Text)) {
  static_assert(sizeof(Text) <= scratchBytes && alignof(Text) <= 4096);
  prefault(scratch.data(), mapped < sizeof(Text) ? mapped : sizeof(Text));
  return *new (scratch.data()) Text;
}

} // namespace kestro
