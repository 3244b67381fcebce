// The AVX2 instruction set: on x86 targets, where the running CPU has it.
#include "isa/avx2/codec.hpp"

#if defined(KESTRO_ISA_AVX2)
#define KESTRO_SET_TARGET KESTRO_AVX2
#include "isa/set_entry.hpp"

namespace kestro {
namespace {

constexpr CpuFeature features[] = KESTRO_X86_FEATURES(KESTRO_AVX2_FEATURES);

bool cpuCanRun() { return KESTRO_X86_CAN_RUN(KESTRO_AVX2_FEATURES); }

constexpr InstructionSet entry =
    setEntry<Avx2Codec>("avx2", features, cpuCanRun);

} // namespace

const InstructionSet *avx2Entry() { return &entry; }

} // namespace kestro
#else
#include "isa/instruction_set.hpp"

namespace kestro {

const InstructionSet *avx2Entry() { return nullptr; }

} // namespace kestro
#endif
