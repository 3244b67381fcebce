// Whether the running x86 CPU can use an instruction set extension: the
// check of each set built for more than the target's baseline, and that
// set's target attribute, both made from the set's one list of features.
#pragma once

// The C library's header is C: g++ takes its _Bool, clang++ does not.
#if defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

// KESTRO_CPU_CAN_RUN(GLIBC_NAME, "gcc-name"): true when the feature is
// usable, not merely present: the CPU has it and the system saves its
// registers (and no tunable hid it). What the C library found at start-up
// where it tells: libgcc's own CPU model would run its CPUID queries again,
// each an exit to the hypervisor in a virtual machine. Elsewhere the CPU
// model libgcc fills in at start-up; no cached copy, whose guard would pull
// in the C++ runtime library.
#if defined(CPU_FEATURE_ACTIVE)
#define KESTRO_CPU_CAN_RUN(glibcName, gccName) CPU_FEATURE_ACTIVE(glibcName)
#else
#define KESTRO_CPU_CAN_RUN(glibcName, gccName)                                 \
  (__builtin_cpu_supports(gccName) != 0)
#endif

// A set's features are one list in its folder, a macro that applies its
// argument to each, as feature(GLIBC_NAME, "gcc-name"):
//
//   #define KESTRO_AVX2_FEATURES(feature) feature(AVX2, "avx2")
//
// From it come the set's target attribute (KESTRO_X86_TARGET), its CPU
// check (KESTRO_X86_CAN_RUN) and the features its entry names
// (KESTRO_X86_FEATURES), so the check asks for every feature the code is
// compiled for.
#define KESTRO_X86_ONE_CAN_RUN(glibcName, gccName)                             \
  &&KESTRO_CPU_CAN_RUN(glibcName, gccName)
#define KESTRO_X86_CAN_RUN(list) (true list(KESTRO_X86_ONE_CAN_RUN))

// The attribute's string takes no empty entry, so it starts with SSE2,
// which every set the list describes builds on (their gates ask for
// __SSE2__), and each feature follows after a comma.
#define KESTRO_X86_TARGET_NAME(glibcName, gccName) "," gccName
#define KESTRO_X86_TARGET(list)                                                \
  __attribute__((target("sse2" list(KESTRO_X86_TARGET_NAME))))

#define KESTRO_X86_FEATURE(glibcName, gccName) {#glibcName, gccName},
#define KESTRO_X86_FEATURES(list)                                              \
  { list(KESTRO_X86_FEATURE) }
