// The AVX-512 instruction set: on x86 targets, where the running CPU has
// AVX512BW and AVX512VBMI.
#include "isa/avx512/codec.hpp"

#if defined(KESTRO_ISA_AVX512)
#define KESTRO_SET_TARGET KESTRO_AVX512
#include "isa/set_entry.hpp"
#include "isa/x86_cpu.hpp"

namespace kestro {
namespace {

bool cpuCanRun() {
  return KESTRO_CPU_CAN_RUN(AVX512BW, "avx512bw") &&
         KESTRO_CPU_CAN_RUN(AVX512_VBMI, "avx512vbmi");
}

constexpr InstructionSet entry = setEntry<Avx512Codec>("avx512", cpuCanRun);

} // namespace

const InstructionSet *avx512Entry() { return &entry; }

} // namespace kestro
#else
#include "isa/instruction_set.hpp"

namespace kestro {

const InstructionSet *avx512Entry() { return nullptr; }

} // namespace kestro
#endif
