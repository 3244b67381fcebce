// The SSE2 instruction set: on x86 targets, whose baseline it is.
#define KESTRO_SET_TARGET
#include "isa/sse2/codec.hpp"

#if defined(KESTRO_ISA_SSE2)
#include "isa/set_entry.hpp"

namespace kestro {
namespace {

constexpr InstructionSet entry = setEntry<Sse2Codec>("sse2", {}, nullptr);

} // namespace

const InstructionSet *sse2Entry() { return &entry; }

} // namespace kestro
#else
#include "isa/instruction_set.hpp"

namespace kestro {

const InstructionSet *sse2Entry() { return nullptr; }

} // namespace kestro
#endif
