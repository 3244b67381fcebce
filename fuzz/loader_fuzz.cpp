// libFuzzer harness: the first bytes of the input choose a start offset into
// a file, a chunk plan (the most each read delivers), the reader's block
// sizes, the tool's or small ones that bring first reads, growth, carries
// and top-ups into inputs of a few KiB, and a fault of the reads; the rest
// is the file from that offset. Loaded through the plan with those blocks,
// by the instruction set the plan's seed picks, through the tool's own
// reads of it and through a stream without a descriptor, the file must give
// the plain reference loader's outcome (loaded, syntax error or range
// error) and image. A read that fails at an offset must give the read error
// instead where the reference loader, reading the bytes before it, asks for
// more; reads interrupted by a signal (EINTR) must change nothing.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "generator.hpp"
#include "isa/instruction_set.hpp"
#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"

// The link wraps read() (--wrap=read): the tool's stream source calls
// __wrap_read, which can fail or interrupt the reads of one descriptor,
// and __real_read is read() itself. The linker gives both names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" ssize_t __real_read(int fd, void *into, size_t room);

namespace {

using kestro::loaderMaxPiece;
using kestro::loaderReadAlignment;
using kestro::ReadBlocks;

// Large images live outside the stack; one temporary file is reused.
kestro::RomImage planned;
kestro::RomImage whole;
kestro::RomImage unbuffered;
kestro::RomImage reference;

// The bytes before the file: offset low, offset high, plan kind, plan seed,
// two that choose the blocks, and the fault.
constexpr std::size_t headerBytes = 7;

// No fault at this offset.
constexpr std::size_t noFault = SIZE_MAX;

// The fault of the reads of `fd` through the wrapped read().
struct ReadFault {
  int fd = -1;
  std::uint64_t start = 0;       // the file offset of the input's byte 0
  std::size_t errorAt = noFault; // reads from this input offset fail
  unsigned interruptEvery = 0;   // 0, or one read in this many is EINTR
  unsigned calls = 0;
};
ReadFault fault;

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
  // Reads from this offset fail.
  std::size_t errorAt;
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
  const kestro::test::EdgeSizes edges = kestro::test::edgeSizes(blocks);
  std::uint32_t state = (std::uint32_t{kind} << 8 | seed) * 0x9E3779B1U;
  plan.count = kind % plan.sizes.size() + 1;
  for (std::size_t i = 0; i < plan.count; ++i) {
    // A linear congruential step; its high bits are the usable ones.
    state = state * 1664525U + 1013904223U;
    const std::uint32_t value = state >> 8;
    plan.sizes[i] = plan.lineRelative
                        ? lineEdges[value % lineEdges.size()]
                        : kestro::test::randomPlanSize(value, edges);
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
  if (plan.position >= plan.errorAt) {
    return -1;
  }
  want = std::min(want, plan.errorAt - plan.position);
  const auto got =
      static_cast<long>(__real_read(plan.fd, into, std::min(room, want)));
  if (got > 0) {
    plan.position += static_cast<std::size_t>(got);
  }
  return got;
}

// A stream without a descriptor over the input: reads of the plan's
// sizes, failing from `errorAt` on; or, when `endAt` is set, the end of the
// input there, noting whether a read asked for more.
struct Unbuffered {
  const std::uint8_t *bytes;
  std::size_t size;
  std::size_t at;
  std::size_t errorAt;
  const Plan *plan;
  std::size_t reads;
  bool askedPastEnd;
};

ssize_t readUnbuffered(void *context, char *into, std::size_t room) {
  auto &input = *static_cast<Unbuffered *>(context);
  if (input.at >= input.errorAt) {
    errno = EIO;
    return -1;
  }
  if (input.at == input.size) {
    input.askedPastEnd = true;
    return 0;
  }
  std::size_t want = std::min(room, input.size - input.at);
  if (input.plan != nullptr && !input.plan->lineRelative) {
    want = std::min(want, input.plan->sizes[input.reads++ % input.plan->count]);
  }
  want = std::min(want, input.errorAt - input.at);
  std::memcpy(into, input.bytes + input.at, want);
  input.at += want;
  return static_cast<ssize_t>(want);
}

std::FILE *openUnbuffered(Unbuffered &input) {
  std::FILE *stream =
      fopencookie(&input, "r", {readUnbuffered, nullptr, nullptr, nullptr});
  if (stream == nullptr) {
    std::perror("fopencookie");
    std::abort();
  }
  return stream;
}

// True when the reference loader, reading only `size` bytes, asks for
// more: only then may a read that fails there change the outcome.
bool referenceAsksPast(const std::uint8_t *bytes, std::size_t size) {
  Unbuffered input{bytes, size, 0, noFault, nullptr, 0, false};
  std::FILE *stream = openUnbuffered(input);
  static kestro::RomImage ignored;
  kestro::test::referenceLoad(stream, ignored);
  std::fclose(stream);
  return input.askedPastEnd;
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

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" ssize_t __wrap_read(int fd, void *into, size_t room) {
  if (fd < 0 || fd != fault.fd) {
    return __real_read(fd, into, room);
  }
  if (fault.interruptEvery != 0 && fault.calls++ % fault.interruptEvery == 0) {
    errno = EINTR;
    return -1;
  }
  if (fault.errorAt != noFault) {
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    const auto at = static_cast<std::size_t>(
        static_cast<std::uint64_t>(offset) - fault.start);
    if (at >= fault.errorAt) {
      errno = EIO;
      return -1;
    }
    room = std::min(room, fault.errorAt - at);
  }
  return __real_read(fd, into, room);
}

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
  // Byte 6: 0 no fault; 1 to 127 the reads fail from 32 times it on (if
  // that is inside the input); 128 and above one read in 2 to 5 of the
  // tool's own is interrupted by a signal.
  const std::uint8_t faultKind = header[6];
  const std::size_t errorAt =
      faultKind != 0 && faultKind < 128 && std::size_t{faultKind} * 32 < size
          ? std::size_t{faultKind} * 32
          : noFault;
  const unsigned interruptEvery = faultKind >= 128 ? 2 + faultKind % 4 : 0;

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
  std::memset(unbuffered.data(), 0, sizeof unbuffered);
  std::memset(reference.data(), 0, sizeof reference);

  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    fail("cannot seek in the temporary file");
  }
  // The reference reads the whole input; a read error ends its load, and
  // where it would ask past the error, the outcome is the read error.
  const bool readError = errorAt != noFault && referenceAsksPast(data, errorAt);
  const kestro::LoadOutcome expected =
      readError ? kestro::LoadOutcome::readError
                : kestro::test::referenceLoad(file, reference);

  placeAt(file, offset);
  plan.fd = fileno(file);
  plan.file = data;
  plan.fileSize = size;
  plan.position = 0;
  plan.errorAt = errorAt;
  const auto variants = kestro::instructionSets();
  const kestro::LoadOutcome outcome = kestro::loadFromSource(
      {readByPlan, &plan, offset}, planned,
      variants[header[3] % variants.size()].loader, blocks);
  if (outcome > kestro::LoadOutcome::readError) {
    fail("outcome outside the loader's outcomes");
  }

  // The tool's own reads, through its stream source, with the fault.
  placeAt(file, offset);
  fault = {fileno(file), offset, errorAt, interruptEvery, 0};
  const kestro::LoadOutcome wholeOutcome =
      kestro::loadObjectFile(file, whole, kestro::toolInstructionSet().loader);
  fault = {};

  Unbuffered input{data, size, 0, errorAt, &plan, 0, false};
  std::FILE *cookie = openUnbuffered(input);
  const kestro::LoadOutcome unbufferedOutcome = kestro::loadObjectFile(
      cookie, unbuffered, kestro::toolInstructionSet().loader);
  std::fclose(cookie);

  if (outcome != expected) {
    fail("outcome differs from the reference loader");
  }
  if (wholeOutcome != expected) {
    fail("the tool's reads of the file differ from the reference loader");
  }
  if (unbufferedOutcome != expected) {
    fail("a stream without a descriptor differs from the reference loader");
  }
  if (readError) {
    return 0; // the image after a read error is not promised
  }
  if (std::memcmp(reference.data(), planned.data(), sizeof planned) != 0) {
    fail("image differs from the reference loader");
  }
  if (std::memcmp(whole.data(), planned.data(), sizeof planned) != 0) {
    fail("the chunk plan changes the load");
  }
  if (std::memcmp(unbuffered.data(), planned.data(), sizeof planned) != 0) {
    fail("a stream without a descriptor changes the load");
  }
  return 0;
}
