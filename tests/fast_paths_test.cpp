// Code that is there for speed alone, each piece tested directly for taking
// its fast way: a vector step that refused good digits would hand them to
// the plain code, and a prefault that did nothing would leave the pages to
// be faulted in, and no output of any run would show either.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "image/prefault.hpp"
#include "isa/avx2/codec.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kestro {
namespace {

#if defined(KESTRO_ISA_SSE2)
// `count` copies of the two bytes `high`, `low`, and what the plain code
// reads from each copy (-1: no digits).
struct Pairs {
  std::string digits;
  int value;
};

Pairs pairsOf(int high, int low, std::size_t count) {
  Pairs pairs;
  for (std::size_t i = 0; i < count; ++i) {
    pairs.digits += static_cast<char>(high);
    pairs.digits += static_cast<char>(low);
  }
  pairs.value = hexPairValue(pairs.digits.data());
  return pairs;
}

// The SSE2 step takes 8 pairs at once: it accepts every block of good
// digits, both letter cases, and refuses every block with a bad one.
TEST(VectorSteps, Sse2StepTakesEveryDigitPair) {
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const Pairs pairs = pairsOf(high, low, 8);
      __m128i bytes = _mm_setzero_si128();
      const bool taken = decode8(pairs.digits.data(), bytes);
      ASSERT_EQ(taken, pairs.value >= 0) << high << ' ' << low;
      if (taken) {
        std::array<unsigned char, 16> out{};
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out.data()), bytes);
        for (std::size_t i = 0; i < 8; ++i) {
          ASSERT_EQ(out[i], pairs.value) << high << ' ' << low;
        }
      }
    }
  }
}
#endif

#if defined(KESTRO_ISA_AVX2)
// The AVX2 steps, called from code built for AVX2 as the tool's are.
KESTRO_AVX2 bool avx2Pairs16(const char *digits, std::uint16_t *values) {
  __m256i shared = _mm256_set1_epi8(-1);
  const __m256i pairs = decodePairs16(digits, shared);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(values), pairs);
  return allDigits(shared);
}

KESTRO_AVX2 bool avx2Decode32(const char *digits, RomCell *cells) {
  return decode32(cells, digits, 0);
}

KESTRO_AVX2 bool avx2Decode64(const char *digits, RomCell *cells) {
  return decode64(cells, digits, 0);
}

// Each AVX2 step accepts every run of good digits, both letter cases, and
// refuses every run with a bad one; the bytes it stores are the plain
// code's.
TEST(VectorSteps, Avx2StepsTakeEveryDigitPair) {
  if (__builtin_cpu_supports("avx2") == 0) {
    GTEST_SKIP() << "this CPU has no AVX2";
  }
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const Pairs pairs = pairsOf(high, low, 64);
      const bool good = pairs.value >= 0;
      std::array<std::uint16_t, 16> values{};
      ASSERT_EQ(avx2Pairs16(pairs.digits.data(), values.data()), good)
          << high << ' ' << low;
      std::array<RomCell, 64> cells{};
      ASSERT_EQ(avx2Decode32(pairs.digits.data(), cells.data()), good)
          << high << ' ' << low;
      ASSERT_EQ(avx2Decode64(pairs.digits.data(), cells.data()), good)
          << high << ' ' << low;
      if (good) {
        for (std::size_t i = 0; i < 16; ++i) {
          ASSERT_EQ(values[i], pairs.value) << high << ' ' << low;
        }
        for (std::size_t i = 0; i < 64; ++i) {
          ASSERT_EQ(cells[i], pairs.value) << high << ' ' << low;
        }
      }
    }
  }
}
#endif

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// prefault() maps in every page that holds a byte of its range, the first
// one from the page start, and no other.
TEST(Prefault, MapsInThePagesOfItsRange) {
  constexpr std::size_t page = 4096;
  constexpr std::size_t pages = 8;
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(page)) {
    GTEST_SKIP() << "the system's pages are not of 4 KiB";
  }
  void *mapped = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto *region = static_cast<char *>(mapped);
  std::array<unsigned char, pages> resident{};
  const auto residentPages = [&] {
    EXPECT_EQ(mincore(region, pages * page, resident.data()), 0);
    std::string map;
    for (const unsigned char flags : resident) {
      map += (flags & 1) != 0 ? 'x' : '.';
    }
    return map;
  };
  // The last page shows whether this system populates on request and
  // mincore() tells.
  if (madvise(region + (pages - 1) * page, page, MADV_POPULATE_WRITE) != 0 ||
      residentPages() != ".......x") {
    munmap(region, pages * page);
    GTEST_SKIP() << "no MADV_POPULATE_WRITE (Linux 5.14), or no mincore()";
  }
  prefault(region + 100, 2 * page);
  EXPECT_EQ(residentPages(), "xxx....x");
  munmap(region, pages * page);
}
#endif

} // namespace
} // namespace kestro
