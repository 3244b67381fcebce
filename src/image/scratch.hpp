// One static buffer for the run's large texts, which are never alive at
// the same time: the loader's input buffer, then the text of rom.dat, then
// that of each lane file. Shared, the run maps in and zeroes about 45 pages
// fewer, a tenth of the typical job's own time.
#pragma once

#include <array>
#include <cstddef>
#include <new>

#include "image/prefault.hpp"

namespace kestro {

// Room for the largest of them, the loader's buffer; each user checks that
// it fits.
inline constexpr std::size_t scratchBytes = std::size_t{144} * 1024;

alignas(4096) inline std::array<char, scratchBytes> scratch;

// The scratch buffer as a `Text` (an array of char that fits), its first
// `mapped` bytes mapped in: what it held before is gone.
template <class Text> Text &scratchAs(std::size_t mapped = sizeof(Text)) {
  static_assert(sizeof(Text) <= scratchBytes && alignof(Text) <= 4096);
  prefault(scratch.data(), mapped < sizeof(Text) ? mapped : sizeof(Text));
  return *new (scratch.data()) Text;
}

} // namespace kestro
