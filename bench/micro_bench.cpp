// Throughput of the loader, of each writer's formatting function and of
// each instruction set this CPU runs.
//
// The loader reads a temporary file, as the tool does, so the figures
// include its read() calls from the page cache.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "generator.hpp"
#include "hex/hex.hpp"
#include "image/rom_image.hpp"
#include "isa/instruction_set.hpp"
#include "output/lane_hex.hpp"
#include "output/rom_dat.hpp"
#include "srec/srec_loader.hpp"

namespace {

using kestro::RomImage;

// rom.dat's whole text: a line for each word of the image.
using RomDatText =
    std::array<char, kestro::romImageBytes / 4 * kestro::romDatLineBytes>;

// S-record text: records of `dataBytes` bytes of kind 1 or 3 sweeping the
// 64 KiB space until about `totalBytes` of text, with valid checksums.
std::string makeRecords(int kind, unsigned dataBytes, std::size_t totalBytes) {
  std::mt19937 random(7);
  std::string text;
  std::uint32_t address = 0;
  while (text.size() < totalBytes) {
    const unsigned n = std::min<std::uint32_t>(dataBytes, 0x10000 - address);
    std::string data;
    for (unsigned i = 0; i < n; ++i) {
      data.push_back(static_cast<char>(random()));
    }
    text += kestro::test::srecord(static_cast<unsigned>(kind), address, data);
    text += '\n';
    address = (address + n) % 0x10000;
  }
  text += "S9030000FC\n";
  return text;
}

void loadBenchmark(benchmark::State &state, int kind, unsigned dataBytes) {
  const std::string text =
      makeRecords(kind, dataBytes, static_cast<std::size_t>(state.range(0)));
  std::FILE *file = std::tmpfile();
  if (file == nullptr ||
      std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fflush(file) != 0) {
    state.SkipWithError("cannot write the temporary input");
    return;
  }
  RomImage rom{};
  for (auto _ : state) {
    std::rewind(file);
    if (kestro::loadObjectFile(file, rom,
                               kestro::toolInstructionSet().loader) !=
        kestro::LoadOutcome::ok) {
      state.SkipWithError("the input did not load");
      break;
    }
    benchmark::DoNotOptimize(rom.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  std::fclose(file);
}

void BM_LoadS1Records32(benchmark::State &state) {
  loadBenchmark(state, 1, 32);
}
BENCHMARK(BM_LoadS1Records32)->Arg(150'000)->Arg(16 << 20);

void BM_LoadS3Records250(benchmark::State &state) {
  loadBenchmark(state, 3, 250);
}
BENCHMARK(BM_LoadS3Records250)->Arg(150'000)->Arg(16 << 20);

RomImage randomImage() {
  std::mt19937 random(11);
  RomImage rom{};
  for (auto &cell : rom) {
    cell = random() & 0xFF;
  }
  return rom;
}

void BM_FormatRomDat(benchmark::State &state) {
  const RomImage rom = randomImage();
  static RomDatText text;
  for (auto _ : state) {
    kestro::toolInstructionSet().spell.words(rom.data(), rom.size() / 4,
                                             text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FormatRomDat);

// All eight lanes of a ROM of `state.range(0)` bytes, as one run writes them.
void BM_FormatLanes(benchmark::State &state) {
  const RomImage rom = randomImage();
  const auto romSize = static_cast<std::uint32_t>(state.range(0));
  static kestro::LaneText text;
  static kestro::LaneSums sums;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const std::size_t size = kestro::frameLane(romSize, text);
    for (int lane = 0; lane < kestro::laneCount; ++lane) {
      kestro::fillLane(rom, romSize, lane, text, sums,
                       kestro::toolInstructionSet().spell);
      benchmark::DoNotOptimize(text.data());
      bytes += size;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FormatLanes)->Arg(0x1000)->Arg(0x10000);

// Entry `state.range(0)` of instructionSets(), or nullptr (and the run
// skipped) when this build or CPU lacks it.
const kestro::InstructionSet *hexVariant(benchmark::State &state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  // The benchmarks register indices 0 to 2 whatever the CPU offers, so an index past the list is
  // skipped here, and callers must return on nullptr.
  if (index >= kestro::instructionSets().size()) {
    state.SkipWithError("variant not in this build or CPU");
    return nullptr;
  }
  state.SetLabel(kestro::instructionSets()[index].name);
  return &kestro::instructionSets()[index];
}

// Runs of 250 bytes, as in 250-byte S3 records.
void BM_HexDecode250(benchmark::State &state) {
  const kestro::InstructionSet *variant = hexVariant(state);
  if (variant == nullptr) {
    return;
  }
  std::mt19937 random(13);
  std::string digits;
  for (int i = 0; i < 500; ++i) {
    digits += "0123456789ABCDEFabcdef"[random() % 22];
  }
  static RomImage rom{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        variant->loader.decode(digits.data(), 250, rom.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 500);
}
BENCHMARK(BM_HexDecode250)->DenseRange(0, 2);

// The whole rom.dat text.
void BM_HexSpellWords(benchmark::State &state) {
  const kestro::InstructionSet *variant = hexVariant(state);
  if (variant == nullptr) {
    return;
  }
  const RomImage rom = randomImage();
  static RomDatText text;
  for (auto _ : state) {
    variant->spell.words(rom.data(), rom.size() / 4, text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HexSpellWords)->DenseRange(0, 2);

} // namespace
