// The loader's table of inputs, each with its outcome and the cells it
// leaves; the seam tests run every row through each source and chunk plan.
#pragma once

#include <span>
#include <string>

#include "streams.hpp"

namespace kestro::test {

struct Case {
  const char *name;
  std::string input;
  LoadOutcome outcome;
  Cells cells;
};

// Every case of the loader table.
std::span<const Case> loaderCases();

// The table's lines longer than a piece whose outcome tells where they were
// cut, for the tests that place them at the end of a read.
std::span<const Case> cutLineCases();

} // namespace kestro::test
