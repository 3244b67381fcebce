// The one list of instruction sets.
#include <iterator>

#include "isa/instruction_set.hpp"

// One line per set, slowest first: the tool runs the last one the CPU can.
// Each set's file (src/isa/<set>/<set>.cpp) defines <set>Entry(), its entry
// or null where this build has none of its code.
// clang-format off
#define KESTRO_INSTRUCTION_SETS(set) \
  set(plain)                         \
  set(sse2)                          \
  set(avx2)
// clang-format on

namespace kestro {

#define KESTRO_DECLARE_ENTRY(name) const InstructionSet *name##Entry();
KESTRO_INSTRUCTION_SETS(KESTRO_DECLARE_ENTRY)
#undef KESTRO_DECLARE_ENTRY

namespace {

#define KESTRO_LIST_ENTRY(name) name##Entry,
constexpr const InstructionSet *(*built[])() = {
    KESTRO_INSTRUCTION_SETS(KESTRO_LIST_ENTRY)};
#undef KESTRO_LIST_ENTRY

// Plain arrays filled at the first call: no guarded static, which would
// pull in the C++ runtime's locking. The tool has one thread.
const InstructionSet *held[std::size(built)];
std::size_t heldCount = 0;
InstructionSet runnable[std::size(built)];
std::size_t runnableCount = 0;
bool listed = false;

void list() {
  if (listed) {
    return;
  }
  listed = true;
  // From empty lists: a fill never adds to an earlier one.
  std::size_t heldSoFar = 0;
  std::size_t count = 0;
  for (const auto entry : built) {
    const InstructionSet *set = entry();
    if (set == nullptr) {
      continue;
    }
    held[heldSoFar++] = set;
    if (set->cpuCanRun == nullptr || set->cpuCanRun()) {
      runnable[count++] = *set;
    }
  }
  heldCount = heldSoFar;
  runnableCount = count;
}

} // namespace

std::span<const InstructionSet> instructionSets() {
  list();
  return {runnable, runnableCount};
}

std::span<const InstructionSet *const> builtInstructionSets() {
  list();
  return {held, heldCount};
}

const InstructionSet &toolInstructionSet() { return instructionSets().back(); }

} // namespace kestro
