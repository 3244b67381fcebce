// libFuzzer harness: the first bytes of the input choose a start offset into
// a file, a chunk plan (the most each read delivers) and the reader's block
// sizes, the tool's or small ones that bring first reads, growth, carries
// and top-ups into inputs of a few KiB; the rest is the file from that
// offset. Loaded through the plan with those blocks, by the instruction set
// the plan's seed picks, the file must give outcome 0, 1 or 2, the same
// outcome and image as the tool's own reads of it, and the same as the
// plain reference loader.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "isa/instruction_set.hpp"
#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"

namespace {

using kestro::loaderMaxPiece;
using kestro::loaderReadAlignment;
using kestro::ReadBlocks;

// Large images live outside the stack; one temporary file is reused.
kestro::RomImage planned;
kestro::RomImage whole;
kestro::RomImage reference;

// The bytes before the file: offset low, offset high, plan kind, plan seed,
// and two that choose the blocks.
constexpr std::size_t headerBytes = 6;

// Byte 4 of 0: the tool's blocks. Else bits 0-5 give the first-read block
// (1 to 64), bits 6-7 the alignment; byte 5 bits 0-3 how much larger the
// block is, bits 4-6 the number of first reads, bit 7 makes both sizes 41
// times larger (past a piece).
ReadBlocks chooseBlocks(std::uint8_t sizes, std::uint8_t growth) {
  if (sizes == 0) {
    return kestro::toolReadBlocks;
  }
  constexpr std::array<std::size_t, 4> alignments = {1, 16, 512,
                                                     loaderReadAlignment};
  const std::size_t scale = (growth & 0x80U) != 0 ? 41 : 1;
  const std::size_t firstBlock = (1 + (sizes & 0x3FU)) * scale;
  return {firstBlock + (growth & 0x0FU) * scale, firstBlock,
          (growth >> 4U) & 0x07U, alignments[sizes >> 6U]};
}

// Sizes on both sides of the reader's edges with `blocks`; none below 1.
std::array<std::size_t, 17> edgeSizes(const ReadBlocks &blocks) {
  std::array<std::size_t, 17> sizes = {1, 2, 3};
  std::size_t next = 3;
  for (const std::size_t edge :
       {loaderMaxPiece, blocks.alignment, blocks.firstBlock, blocks.block}) {
    const std::size_t reach = edge == loaderMaxPiece ? 2 : 1;
    for (std::size_t size = edge > reach ? edge - reach : 1;
         size <= edge + reach; ++size) {
      sizes[next++] = size;
    }
  }
  while (next < sizes.size()) { // an edge too close to 0 for its reach
    sizes[next++] = 1;
  }
  return sizes;
}

// Distances from a line's start at which a line-relative plan ends reads:
// where the reader cuts or carries over that line's first piece.
constexpr std::array<std::size_t, 8> lineEdges = {
    1,
    2,
    3,
    loaderMaxPiece - 2,
    loaderMaxPiece - 1,
    loaderMaxPiece,
    loaderMaxPiece + 1,
    loaderMaxPiece + 2,
};

struct Plan {
  std::array<std::size_t, 8> sizes;
  std::size_t count;
  std::size_t next;
  int fd;
  // Line-relative plans: the file's bytes and how many were read.
  bool lineRelative;
  const std::uint8_t *file;
  std::size_t fileSize;
  std::size_t position;
};

// Kind 0: every read takes all the room offered, as the tool's reads do.
// Kinds 1..127: `kind` % 8 + 1 sizes, each an edge size of `blocks` or any
// size up to three pieces, from a small generator seeded with `seed`.
// Kinds 128..255: each read ends a distance from lineEdges past the start
// of the next line, `kind` % 8 + 1 such distances chosen the same way.
void choosePlan(std::uint8_t kind, std::uint8_t seed, const ReadBlocks &blocks,
                Plan &plan) {
  plan.next = 0;
  plan.lineRelative = kind >= 128;
  if (kind == 0) {
    plan.sizes[0] = SIZE_MAX;
    plan.count = 1;
    return;
  }
  const auto edges = edgeSizes(blocks);
  std::uint32_t state = (std::uint32_t{kind} << 8 | seed) * 0x9E3779B1U;
  plan.count = kind % plan.sizes.size() + 1;
  for (std::size_t i = 0; i < plan.count; ++i) {
    // A linear congruential step; its high bits are the usable ones.
    state = state * 1664525U + 1013904223U;
    const std::uint32_t value = state >> 8;
    if (plan.lineRelative) {
      plan.sizes[i] = lineEdges[value % lineEdges.size()];
    } else {
      plan.sizes[i] = (value & 1U) != 0
                          ? edges[(value >> 1) % edges.size()]
                          : 1 + (value >> 1) % (3 * loaderMaxPiece);
    }
  }
}

// For a line-relative plan: the bytes up to `distance` past the start of
// the first line that starts after the bytes read so far.
std::size_t lineRelativeSize(const Plan &plan, std::size_t distance) {
  const std::uint8_t *from = plan.file + plan.position;
  const std::size_t rest = plan.fileSize - plan.position;
  const void *newline = std::memchr(from, '\n', rest);
  if (newline == nullptr) {
    return SIZE_MAX;
  }
  const auto lineStart =
      static_cast<std::size_t>(static_cast<const std::uint8_t *>(newline) -
                               from) +
      1;
  return lineStart + distance;
}

long readByPlan(void *context, char *into, std::size_t room) {
  auto &plan = *static_cast<Plan *>(context);
  std::size_t want = plan.sizes[plan.next++ % plan.count];
  if (plan.lineRelative) {
    want = lineRelativeSize(plan, want);
  }
  const auto got =
      static_cast<long>(::read(plan.fd, into, std::min(room, want)));
  if (got > 0) {
    plan.position += static_cast<std::size_t>(got);
  }
  return got;
}

std::FILE *stream() {
  static std::FILE *file = std::tmpfile();
  if (file == nullptr) {
    std::perror("tmpfile");
    std::abort();
  }
  return file;
}

void fail(const char *what) {
  std::fprintf(stderr, "kestro_loader_fuzz: %s\n", what);
  std::abort();
}

void placeAt(std::FILE *file, std::size_t offset) {
  if (::lseek(fileno(file), static_cast<off_t>(offset), SEEK_SET) !=
      static_cast<off_t>(offset)) {
    fail("cannot seek in the temporary file");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  std::array<std::uint8_t, headerBytes> header{};
  const std::size_t taken = std::min(size, headerBytes);
  std::memcpy(header.data(), data, taken);
  data += taken;
  size -= taken;
  const std::size_t offset =
      (header[0] | std::size_t{header[1]} << 8) % (loaderReadAlignment + 1);
  const ReadBlocks blocks = chooseBlocks(header[4], header[5]);
  Plan plan{};
  choosePlan(header[2], header[3], blocks, plan);

  // The file: `offset` bytes that are never read, then the input.
  std::FILE *file = stream();
  std::rewind(file);
  static std::array<char, loaderReadAlignment> before;
  before.fill('#');
  if (ftruncate(fileno(file), 0) != 0 ||
      std::fwrite(before.data(), 1, offset, file) != offset ||
      std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
    fail("cannot write the input to the temporary file");
  }

  // One intercepted call each under ASan.
  std::memset(planned.data(), 0, sizeof planned);
  std::memset(whole.data(), 0, sizeof whole);
  std::memset(reference.data(), 0, sizeof reference);

  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    fail("cannot seek in the temporary file");
  }
  const int expected = kestro::test::referenceLoad(file, reference);

  placeAt(file, offset);
  plan.fd = fileno(file);
  plan.file = data;
  plan.fileSize = size;
  plan.position = 0;
  const auto variants = kestro::instructionSets();
  const int outcome = kestro::loadFromSource(
      {readByPlan, &plan, offset}, planned,
      variants[header[3] % variants.size()].load, blocks);
  if (outcome < 0 || outcome > 2) {
    fail("outcome outside 0..2");
  }

  placeAt(file, offset);
  if (kestro::loadObjectFile(file, whole, kestro::toolInstructionSet().load) !=
          outcome ||
      std::memcmp(whole.data(), planned.data(), sizeof planned) != 0) {
    fail("the chunk plan changes the load");
  }
  if (outcome != expected) {
    fail("outcome differs from the reference loader");
  }
  if (std::memcmp(reference.data(), planned.data(), sizeof planned) != 0) {
    fail("image differs from the reference loader");
  }
  return 0;
}
