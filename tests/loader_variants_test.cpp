// The loader's parse loop in each of its variants (one per instruction set
// this CPU runs) against the plain loop and the reference loader: records
// of every shape the fast path takes and of many it must hand on, bad bytes
// at every position of a record, pieces around the edge where the loop
// stops flagging line feeds ahead, and seeded random inputs read in chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "generator.hpp"
#include "isa/instruction_set.hpp"
#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"
#include "streams.hpp"

// A loop made here, for default code, from a probe codec.
#define KESTRO_SET_TARGET
#include "isa/plain/codec.hpp"
#include "srec/loop.hpp"

namespace kestro {
namespace {

// The runs the probe loop's exact path decoded.
std::vector<std::size_t> exactRuns;

// The plain codec, whose loop counts what its exact path decodes.
struct ProbeCodec : PlainCodec {};

template <>
std::size_t exactDecode<ProbeCodec>(const char *digits, std::size_t n,
                                    RomCell *cells) {
  exactRuns.push_back(n);
  return decodePairs(digits, n, cells);
}

} // namespace
} // namespace kestro

namespace kestro::test {
namespace {

// Bytes from a string, at most `chunk` bytes a read (every read the same
// size), or sizes drawn from 1..chunk when `random` is set.
struct Script {
  std::string_view text;
  std::size_t position;
  std::size_t chunk;
  std::mt19937 *random;
};

long readScript(void *context, char *into, std::size_t room) {
  auto &script = *static_cast<Script *>(context);
  std::size_t n = script.chunk;
  if (script.random != nullptr) {
    n = 1 + (*script.random)() % script.chunk;
  }
  n = std::min({n, room, script.text.size() - script.position});
  std::copy_n(script.text.data() + script.position, n, into);
  script.position += n;
  return static_cast<long>(n);
}

Loaded loadWith(const InstructionSet &variant, std::string_view text,
                std::size_t chunk, std::mt19937 *random = nullptr) {
  Script script{text, 0, chunk, random};
  Loaded loaded;
  loaded.outcome =
      loadFromSource({readScript, &script, 0}, *loaded.rom, variant.loader);
  return loaded;
}

// Every variant, in one read and in reads of random sizes, loads `text` as
// the reference loader does.
::testing::AssertionResult everyVariantLoads(const std::string &text,
                                             std::uint32_t seed) {
  const Loaded reference = loadFromFile(text, referenceLoad);
  std::mt19937 random(seed);
  for (const InstructionSet &variant : instructionSets()) {
    for (const bool inChunks : {false, true}) {
      const Loaded got = inChunks ? loadWith(variant, text, 3000, &random)
                                  : loadWith(variant, text, text.size() + 1);
      ::testing::AssertionResult same = sameLoad(reference, got);
      if (!same) {
        return same << " (" << variant.name
                    << (inChunks ? ", random reads)" : ", one read)");
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Records of every kind and run length the fast path takes, with LF and CR
// LF, in both cases, between the others it hands on.
TEST(LoaderVariants, EveryShapeOfRecord) {
  std::mt19937 random(41);
  const struct {
    const char *name;
    std::string_view end;
    bool lower;
  } styles[] = {{"LF", "\n", false},
                {"CR LF", "\r\n", false},
                {"lowercase", "\n", true},
                {"CR CR LF", "\r\r\n", false},
                {"blanks before LF", "  \n", false}};
  for (const auto &style : styles) {
    for (unsigned kind = 1; kind <= 3; ++kind) {
      SCOPED_TRACE(::testing::Message() << style.name << ", S" << kind);
      std::string text = "S00600004844521B\n";
      for (std::size_t n = 0; n <= 253 - kind; ++n) {
        const auto address = static_cast<std::uint32_t>(
            random() % (romImageBytes - std::max<std::size_t>(n, 1)));
        text += dataRecord(kind, address, n, random, style.lower, style.end);
        if (n % 17 == 0) {
          text += "  S5030001FB\n";
        }
      }
      text += "S9030000FC\n";
      EXPECT_TRUE(everyVariantLoads(text, kind));
    }
  }
}

// One record of each kind whose byte at each position in turn is replaced
// by each byte that breaks it (a line feed, a space, a non-digit, a high
// byte, NUL), after records the fast path took: runs up to past two vector
// steps, whose bytes before a bad digit are stored, none after.
TEST(LoaderVariants, BadByteAnywhereInARecord) {
  std::mt19937 random(43);
  const char bad[] = {'\n', '\r', ' ', 'G', '`', '\x80', '\0'};
  for (unsigned kind = 1; kind <= 3; ++kind) {
    for (const std::size_t n : {1, 7, 16, 31, 32, 33, 64, 80}) {
      std::string lead;
      // Longer than a window, so that the broken record is also met where
      // the loop sees a whole window.
      while (lead.size() <= loaderMaxPiece) {
        lead += dataRecord(kind, 0x100 * (lead.size() % 200), 16, random, false,
                           "\n");
      }
      const std::string line =
          dataRecord(kind, 0x8000, n, random, false, "\r\n");
      for (std::size_t position = 0; position < line.size(); ++position) {
        for (const char c : bad) {
          std::string text = lead;
          text += line;
          text[lead.size() + position] = c;
          text += lead;
          text += "S9\n";
          SCOPED_TRACE(::testing::Message()
                       << "S" << kind << ", " << n << " bytes, byte " << int{c}
                       << " at " << position);
          ASSERT_TRUE(
              everyVariantLoads(text, static_cast<std::uint32_t>(position)));
        }
      }
    }
  }
}

// Addresses and counts at the image's end: in range, one past it, a run
// that reaches past it, a count too short for the address.
TEST(LoaderVariants, RunsAtTheImageEnd) {
  const char *rows[] = {
      "S113FFF0000102030405060708090A0B0C0D0E0F00\n",
      "S114FFF0000102030405060708090A0B0C0D0E0F1000\n",
      "S2140FFFF0000102030405060708090A0B0C0D0E0F00\n",
      "S3150000FFF0000102030405060708090A0B0C0D0E0F00\n",
      "S3150001FFF0000102030405060708090A0B0C0D0E0F00\n",
      "S1040000\n",
      "S1030000AB\n",
      "S2030000AB\n",
      "S2050000\n",
  };
  std::mt19937 random(47);
  for (const char *row : rows) {
    SCOPED_TRACE(row);
    const std::string text = dataRecord(1, 0x10, 16, random, false, "\n") +
                             row + dataRecord(1, 0x20, 16, random, false, "\n");
    EXPECT_TRUE(everyVariantLoads(text, 1));
  }
}

// Lines of 998 to 1001 bytes and long runs of blanks, ending at each of the
// 0 to 200 bytes before the edge where a whole window no longer fits in the
// buffer and the loop stops flagging line feeds ahead; the source gives
// exactly one first-read block a read, so that edge falls at known offsets.
TEST(LoaderVariants, PiecesAroundTheLookAheadEdge) {
  std::mt19937 random(53);
  const std::size_t edge = loaderFirstReadBlock - loaderMaxPiece;
  const std::string longLines[] = {
      std::string(loaderMaxPiece - 13, ' ') + "S1040000AB00\n",
      std::string(loaderMaxPiece - 12, ' ') + "S1040000AB00\n",
      std::string(loaderMaxPiece - 11, ' ') + "S1040000AB00\n",
      "S0" + std::string(loaderMaxPiece + 1, '0') + "\n",
      std::string(2 * loaderMaxPiece, ' ') + "S1040001CD00\n",
  };
  for (const std::string &longLine : longLines) {
    for (std::size_t before = 0; before <= 200; ++before) {
      SCOPED_TRACE(::testing::Message()
                   << longLine.size() << "-byte line, " << before);
      std::string text;
      while (text.size() + 60 < edge - before) {
        text += dataRecord(1 + random() % 3, random() % 0xFF00, 16, random,
                           false, random() % 2 ? "\n" : "\r\n");
      }
      text += "S0" + std::string(edge - before - text.size() - 3, 'x') + "\n";
      text += longLine;
      while (text.size() < loaderFirstReadBlock + 4 * loaderMaxPiece) {
        text += dataRecord(1, random() % 0xFF00, 32, random, false, "\n");
      }
      const Loaded reference = loadFromFile(text, referenceLoad);
      for (const InstructionSet &variant : instructionSets()) {
        EXPECT_TRUE(
            sameLoad(reference, loadWith(variant, text, loaderFirstReadBlock)))
            << variant.name;
      }
    }
  }
}

// The last line, without a line feed, 996 to 1001 bytes long: its window
// ends at or past the end of the input, and the bytes past the end are
// line feeds left in the buffer by an earlier load, which the loop must
// never take for the line's end.
TEST(LoaderVariants, NeverLooksPastTheInput) {
  std::mt19937 random(61);
  const std::string lineFeeds(2 * loaderReadBlock, '\n');
  std::string lead;
  while (lead.size() <= 2 * loaderMaxPiece) {
    lead += dataRecord(1, random() % 0xFF00, 16, random, false, "\n");
  }
  for (std::size_t last = loaderMaxPiece - 3; last <= loaderMaxPiece + 2;
       ++last) {
    SCOPED_TRACE(last);
    std::string line = dataRecord(1, 0x4000, 16, random, false, "");
    line.resize(last, ' ');
    const std::string text = lead + line;
    const Loaded reference = loadFromFile(text, referenceLoad);
    for (const InstructionSet &variant : instructionSets()) {
      loadWith(variant, lineFeeds, lineFeeds.size());
      EXPECT_TRUE(sameLoad(reference, loadWith(variant, text, text.size())))
          << variant.name;
    }
  }
}

// Seeded random inputs: mostly good records of random shapes, now and then
// a line that is something else or broken, read in random chunks.
TEST(LoaderVariants, RandomInputs) {
  std::mt19937 random(59);
  for (int input = 0; input < 300; ++input) {
    const std::size_t size = input % 50 == 0 ? 300000 : 1 + random() % 20000;
    const std::string text = recordsWithOddLines(size, random);
    SCOPED_TRACE(input);
    ASSERT_TRUE(everyVariantLoads(text, static_cast<std::uint32_t>(input)));
  }
}

// The loop's ways that exist for speed alone, which no load's bytes show:
// the common records whose windows lie whole in the buffer it takes
// itself, never through the exact path; and the exact path's whole-run
// shortcut, one decoding call for a run that lies whole in its piece and
// the image. Before the end of the input the loop is given the pieces with
// whole windows only, as the reader gives them; at the end every piece,
// where those near it take the exact path. Which records a set's loop takes
// itself rests on its header reader, which
// EveryHeaderReaderTakesWhatThePlainOneTakes holds to the plain one.
TEST(LoaderVariants, EachPathTakesWhatItIsFor) {
  std::string common;
  std::string lowercase; // letters in the count, the address and the data
  while (common.size() < 3 * loaderMaxPiece) {
    common += "S1050000ABCD00\n";
    lowercase += "S10ecafe00112233445566778899aabbcc\n";
  }
  // Longer than the line feeds flagged ahead: its own line feed is looked
  // for past its run.
  const std::string longRecord = "S3FF00000000" + std::string(502, '0') + "\n";
  const std::string afterLong = common + longRecord + "S1050000ABCD00\n";
  const struct {
    const char *name;
    std::string text;
    bool atEnd;
    std::vector<std::size_t> runs;
    // The loop handles the pieces that start before this, else all.
    std::size_t bound = 0;
  } rows[] = {
      {"common records", common, false, {}},
      {"common records in lowercase", lowercase, false, {}},
      {"common records after long ones",
       common + longRecord + longRecord + common,
       false,
       {}},
      // The line feeds flagged anew after the long record, for the last
      // piece the loop takes with a whole window too.
      {"the last piece, after a long record",
       afterLong + common,
       false,
       {},
       afterLong.size() - 14},
      {"blank in front", common + " S1050000ABCD00\n" + common, false, {2}},
      {"run up to the end of the image",
       common + " S105FFFEABCD00\n",
       false,
       {2}},
      {"run past the end of the image",
       common + " S105FFFFABCD00\n",
       false,
       {}},
      {"no data", common + " S1030000FC\n S1000000\n" + common, false, {}},
      {"run up to the end of the input",
       "S1050000ABCD00\nS1050000ABCD",
       true,
       {2, 2}},
      {"run up to the end of the image and input", "S105FFFEABCD", true, {2}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Before the end: bytes after the last piece, as far as its window.
    const std::string held =
        row.atEnd ? row.text : row.text + std::string(loaderMaxPiece - 1, 'x');
    exactRuns.clear();
    RomImage rom{};
    std::size_t done = 0;
    const std::size_t starts = row.bound != 0 ? row.bound : row.text.size();
    const std::size_t whole =
        std::min(piecesWithWholeWindows(held.size()), starts);
    loadPiecesWith<ProbeCodec>({held.data(), whole, starts, held.size()}, rom,
                               done);
    EXPECT_EQ(exactRuns, row.runs);
  }
}

// Every set's header reader takes exactly the headers the plain one takes,
// with the same values: a reader that refused good digits would send
// common records to the exact path, which no output shows. Every byte at
// every position of the count and address, over headers of both letter
// cases.
TEST(LoaderVariants, EveryHeaderReaderTakesWhatThePlainOneTakes) {
  const HeaderFunction plain = instructionSets().front().loader.readHeader;
  const std::string headers[] = {"1F0123456789ABCD", "fe89abcdef012345",
                                 "0aFbEcDd19283746"};
  for (const InstructionSet &set : instructionSets()) {
    for (unsigned addressBytes = 2; addressBytes <= 4; ++addressBytes) {
      for (const std::string &header : headers) {
        for (std::size_t at = 0; at < 2 + 2 * std::size_t{addressBytes}; ++at) {
          for (int byte = 0; byte < 256; ++byte) {
            std::string fields = header;
            fields[at] = static_cast<char>(byte);
            int wantCount = -1;
            std::int64_t wantAddress = -1;
            const bool want =
                plain(fields.data(), addressBytes, wantCount, wantAddress);
            int count = -1;
            std::int64_t address = -1;
            ASSERT_EQ(set.loader.readHeader(fields.data(), addressBytes, count,
                                            address),
                      want)
                << set.name << ' ' << fields << ' ' << addressBytes;
            if (want) {
              ASSERT_EQ(count, wantCount) << set.name << ' ' << fields;
              ASSERT_EQ(address, wantAddress) << set.name << ' ' << fields;
            }
          }
        }
      }
    }
  }
}

} // namespace
} // namespace kestro::test
