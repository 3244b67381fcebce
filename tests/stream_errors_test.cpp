// A stream without a descriptor (fopencookie() here) whose fread() returns
// bytes with the error flag set: the loader loads those bytes before it
// sees the error, so an end record or a syntax error among them ends the
// load first, and only a load that needs more bytes ends in the read error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "srec/srec_loader.hpp"
#include "streams.hpp"

namespace kestro::test {
namespace {

struct Delivered {
  std::string_view bytes;
  std::size_t at = 0;
};

// All of `bytes` in the first read, then EIO: fread() gets both at once.
ssize_t deliverThenFail(void *context, char *into, std::size_t room) {
  auto &cookie = *static_cast<Delivered *>(context);
  if (cookie.at == cookie.bytes.size()) {
    errno = EIO;
    return -1;
  }
  const std::size_t n = std::min(room, cookie.bytes.size() - cookie.at);
  std::memcpy(into, cookie.bytes.data() + cookie.at, n);
  cookie.at += n;
  return static_cast<ssize_t>(n);
}

TEST(LoaderPromises, BytesReadWithAnErrorLoadFirst) {
  std::string lines;
  while (lines.size() < std::size_t{5} * 4096) {
    lines += "S1040000AB00\n";
  }
  const struct {
    std::string bytes;
    int outcome;
    Cells cells; // checked unless the outcome is the read error
  } rows[] = {
      {"S1040000AB00\nS9\n", loadOk, {{0, 0xAB}}},
      {lines + "S1040001CD00\nS9\n", loadOk, {{0, 0xAB}, {1, 0xCD}}},
      {"S1040000AB00\nS1 bad\n", loadSyntaxError, {{0, 0xAB}}},
      {"S1040000AB00\n", loadReadError, {}},
      {"S1040000AB00\nS9", loadReadError, {}}, // the S9 piece is not whole
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.bytes.substr(0, 40));
    Delivered cookie{row.bytes};
    std::FILE *stream =
        fopencookie(&cookie, "r", {deliverThenFail, nullptr, nullptr, nullptr});
    ASSERT_NE(stream, nullptr);
    ASSERT_LT(fileno(stream), 0);
    RomImage rom{};
    EXPECT_EQ(loadObjectFile(stream, rom), row.outcome);
    if (row.outcome != loadReadError) {
      EXPECT_TRUE(imageHolds(rom, row.cells));
    }
    std::fclose(stream);
  }
}

} // namespace
} // namespace kestro::test
