// The AVX2 instruction set: on x86 targets, where the running CPU has it.
#include "isa/avx2/codec.hpp"

#if defined(KESTRO_ISA_AVX2)
#define KESTRO_SET_TARGET KESTRO_AVX2
#include "isa/set_entry.hpp"
#include "isa/x86_cpu.hpp"

namespace kestro {
namespace {

bool cpuCanRun() { return KESTRO_CPU_CAN_RUN(AVX2, "avx2"); }

constexpr InstructionSet entry = setEntry<Avx2Codec>("avx2", cpuCanRun);

} // namespace

const InstructionSet *avx2Entry() { return &entry; }

} // namespace kestro
#else
#include "isa/instruction_set.hpp"

namespace kestro {

const InstructionSet *avx2Entry() { return nullptr; }

} // namespace kestro
#endif
