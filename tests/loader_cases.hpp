// The loader's table of inputs (tests/loader_test.cpp), shared with the seam
// tests, which run each of them under many chunk plans.
#pragma once

#include <span>
#include <string>

#include "streams.hpp"

namespace kestro::test {

struct Case {
  const char *name;
  std::string input;
  int outcome;
  Cells cells;
};

// Every case of the loader table.
std::span<const Case> loaderCases();

} // namespace kestro::test
