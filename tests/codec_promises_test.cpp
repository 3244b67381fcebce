// What each instruction set's codec promises the parse loop, through every
// set this build and CPU run: its header reader and decoding refuse every
// byte that is no digit, its line-feed flags mark exactly the line feeds,
// and the loop handles the pieces it is given and no others. Each set's
// loop, called as the loader calls it, against the exact path alone (the
// grammar, piece by piece): the same outcome, the same offset and the same
// image for every byte value at every position of a common record's
// header, of a 64-byte flag block and after a long run. The decoding
// itself is compared with the plain one in hex_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "generator.hpp"
#include "hex/hex.hpp"
#include "isa/instruction_set.hpp"
#include "srec/piece_rule.hpp"
#include "srec/record.hpp"

namespace kestro::test {
namespace {

struct Handled {
  PieceOutcome result = PieceOutcome::next;
  std::size_t done = 0;
  RomImage rom{};
};

// The pieces of `text` that start before `starts` and are decided by its
// `held` bytes, through the exact path alone.
void exactPath(const std::string &text, std::size_t starts, Handled &out) {
  out.rom.fill(0);
  std::size_t offset = 0;
  out.result = PieceOutcome::next;
  while (offset < starts) {
    const std::size_t left = text.size() - offset;
    std::size_t length = 0;
    out.result = cutAndParsePiece(text.data() + offset,
                                  left < loaderMaxPiece ? left : loaderMaxPiece,
                                  out.rom, decodePairs, length);
    if (out.result != PieceOutcome::next) {
      break;
    }
    offset += length;
  }
  out.done = offset;
}

void setLoop(const InstructionSet &set, const std::string &text,
             std::size_t starts, Handled &out) {
  out.rom.fill(0);
  out.done = 0;
  const HeldPieces pieces = {text.data(), starts, starts, text.size()};
  out.result = set.loader.loop(pieces, out.rom, out.done);
}

Handled want;
Handled got;

// `records` with bytes after it up to a whole window, as the reader hands
// them on before the end of the input: every set's loop against the exact
// path.
::testing::AssertionResult everySetAsTheExactPath(const std::string &records) {
  const std::string text = records + std::string(loaderMaxPiece, 'x');
  exactPath(text, records.size(), want);
  for (const InstructionSet &set : instructionSets()) {
    setLoop(set, text, records.size(), got);
    if (got.result != want.result || got.done != want.done ||
        got.rom != want.rom) {
      return ::testing::AssertionFailure()
             << set.name << ": outcome " << static_cast<int>(got.result)
             << " at " << got.done << ", the exact path's "
             << static_cast<int>(want.result) << " at " << want.done
             << (got.rom != want.rom ? ", another image" : "");
    }
  }
  return ::testing::AssertionSuccess();
}

// A data record of `kind` (1, 2, 3) at `address` with `n` data bytes of
// value 0x5A, then the checksum digits `checksum` and `end`.
std::string record(unsigned kind, std::uint32_t address, std::size_t n,
                   std::string_view checksum, std::string_view end) {
  return srecordWithoutChecksum(kind, address, std::string(n, '\x5A')) +
         std::string(checksum) + std::string(end);
}

// Every byte value at each byte of the start, kind, count and address of a
// common record (lowercase letters, a ':' beside the digits, a lowercase s
// as its start among them).
TEST(CodecPromises, EveryByteAtEveryHeaderPosition) {
  for (unsigned kind = 1; kind <= 3; ++kind) {
    for (const std::size_t n : {1, 16, 32}) {
      const std::string line = record(kind, 0x4321, n, "00", "\r\n");
      const std::size_t header = 4 + 2 * (kind + 1);
      for (std::size_t position = 0; position < header; ++position) {
        for (int c = 0; c < 256; ++c) {
          std::string text = line;
          text[position] = static_cast<char>(c);
          ASSERT_TRUE(everySetAsTheExactPath(record(1, 0x10, 16, "00", "\n") +
                                             text +
                                             record(1, 0x20, 16, "00", "\n")))
              << "S" << kind << ", " << n << " bytes, byte " << c << " at "
              << position;
        }
      }
    }
  }
}

// Every byte value at every position of a 64-byte flag block: the loop
// flags the line feeds of the blocks from the start of what it is given,
// and a common record takes its end from them. The byte stands where the
// grammar ignores it, after the record's data, in the second block.
TEST(CodecPromises, EveryByteAtEveryFlagPosition) {
  constexpr std::size_t block = 64;
  const std::string lead = "S0\n";
  const std::string data = record(1, 0x0, 2, "", "");
  for (std::size_t position = 0; position < block; ++position) {
    for (int c = 0; c < 256; ++c) {
      std::string line = lead + data;
      line.resize(block + position, ' ');
      line += static_cast<char>(c);
      line += "\n";
      ASSERT_TRUE(everySetAsTheExactPath(line + record(1, 0x8, 2, "00", "\n")))
          << "byte " << c << " at " << position << " of the second block";
    }
  }
}

// A record longer than the line feeds flagged ahead of it takes its end
// from the bytes past its run: with the line ending right there, a
// checksum digit or CR before the line feed, or more bytes.
TEST(CodecPromises, LongRecordsEndAtTheirLineFeed) {
  const char *ends[] = {"\n", "\r\n", "0\n", "00\n", "00  \n", "\n\n"};
  for (unsigned kind = 1; kind <= 3; ++kind) {
    for (std::size_t n = 40; n <= 252 - kind; ++n) {
      for (const char *end : ends) {
        ASSERT_TRUE(everySetAsTheExactPath(record(kind, 0x100, n, "", end) +
                                           record(1, 0x10, 16, "00", "\n") +
                                           record(kind, 0x200, n, "", end)))
            << "S" << kind << ", " << n << " bytes, end " << end;
      }
    }
  }
}

// Lines that are no common record, of up to a whole window and past it,
// after leads that put the blocks of flags at every alignment: the loop
// finds each line feed in the flagged blocks or in the rest of the window
// past them, and cuts a longer line where the rule does.
TEST(CodecPromises, LinesEndAtEveryPositionOfTheirWindow) {
  constexpr std::size_t block = 64;
  for (std::size_t lead = 3; lead < 3 + block; ++lead) {
    const std::string first = "S0" + std::string(lead - 3, '0') + "\n";
    for (std::size_t length = loaderMaxPiece - 2 * block;
         length <= loaderMaxPiece + 2; ++length) {
      ASSERT_TRUE(everySetAsTheExactPath(first + "S0" +
                                         std::string(length - 3, '0') + "\n" +
                                         record(1, 0x10, 16, "00", "\n")))
          << "a line of " << length << " bytes after one of " << lead;
    }
  }
}

// The loop handles the pieces that start before the bound it is given and
// no other, with whole windows and where the input ends alike: a bad line
// right at the bound is never read.
TEST(CodecPromises, TheLoopStopsAtItsBound) {
  std::string good;
  while (good.size() < 2 * loaderMaxPiece) {
    good += record(1 + good.size() % 3, good.size(), 16, "00", "\n");
  }
  const std::string text = good + "bad\n" + record(1, 0x10, 16, "00", "\n");
  for (const bool atEnd : {false, true}) {
    const std::string held =
        atEnd ? text : text + std::string(loaderMaxPiece, 'x');
    for (const InstructionSet &set : instructionSets()) {
      SCOPED_TRACE(::testing::Message()
                   << set.name << (atEnd ? ", at the end" : ""));
      RomImage rom{};
      std::size_t done = 0;
      const std::size_t whole = atEnd ? 0 : good.size();
      EXPECT_EQ(set.loader.loop({held.data(), whole, good.size(), held.size()},
                                rom, done),
                PieceOutcome::next);
      EXPECT_EQ(done, good.size());
      done = 0;
      EXPECT_EQ(set.loader.loop({held.data(), atEnd ? 0 : good.size() + 1,
                                 good.size() + 1, held.size()},
                                rom, done),
                PieceOutcome::syntaxError);
      EXPECT_EQ(done, good.size());
    }
  }
}

} // namespace
} // namespace kestro::test
