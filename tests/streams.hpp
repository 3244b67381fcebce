// Feeding text to a loader through the kinds of stream the tool meets: a
// file (a descriptor), a memory stream (no descriptor) and a pipe written in
// chunks. Shared by the loader tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "image/rom_image.hpp"

namespace kestro::test {

using Loader = int (*)(std::FILE *, RomImage &);

struct Loaded {
  int outcome = -1;
  std::unique_ptr<RomImage> rom = std::make_unique<RomImage>();
};

// Through a temporary file, the way the tool reads its input; the tool's
// loader unless `loader` names another.
Loaded loadFromFile(std::string_view bytes, Loader loader = nullptr);

// Through an fmemopen() stream, which has no descriptor: the tool's loader.
// Windows has no fmemopen(); there it is a file, the only kind of stream the
// loader reads.
Loaded loadFromMemory(std::string bytes);

#if !defined(_WIN32)
// Through a pipe written in chunks of random size from `seed`, so pieces
// straddle reads: the tool's loader.
Loaded loadFromPipe(const std::string &bytes, std::uint32_t seed);
#endif

// The same outcome and every cell equal.
::testing::AssertionResult sameLoad(const Loaded &expected,
                                    const Loaded &actual);

// Cell address to value; cells not named hold 0.
using Cells = std::map<std::uint32_t, std::uint32_t>;

// Every cell of `rom` equals `expected`, or 0 where `expected` has none.
::testing::AssertionResult imageHolds(const RomImage &rom,
                                      const Cells &expected);

} // namespace kestro::test
