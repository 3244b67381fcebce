// Whether the running x86 CPU can use an instruction set extension: the
// check of each set built for more than the target's baseline.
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
