// Runs of the tool under a fault: the fault shim (fault_shim.cpp)
// preloaded into a dynamically linked build of the tool, and the checks of
// how a run ended. For the tests built with KESTRO_FAULT_SHIM and
// KESTRO_PRELOAD_TOOL. POSIX only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tool_runner.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO_ASAN 1
#endif
#endif

namespace kestro::test {

#if defined(KESTRO_ASAN)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

// The longest a run in hostile surroundings may take: a hang fails
// instead of stalling the suite.
inline constexpr int hostileTimeout = 10;

// Why a fault cannot be preloaded into the tool here, or null when it can.
inline const char *noPreloadReason() {
  if (toolIsEmulated()) {
    return "the preloaded library would reach the emulator";
  }
  return nullptr;
}

// The environment of a run with the fault shim preloaded and `setting`
// (VARIABLE=VALUE) choosing its fault.
inline RunEnvironment faultEnvironment(const std::string &setting) {
  RunEnvironment environment;
  environment.variables = {std::string("LD_PRELOAD=") + KESTRO_FAULT_SHIM,
                           setting};
  if (sanitized) {
    // AddressSanitizer's runtime then is not the first library; it works
    // all the same, but refuses to start unless told not to check.
    const char *options = std::getenv("ASAN_OPTIONS");
    environment.variables.push_back(std::string("ASAN_OPTIONS=") +
                                    (options != nullptr ? options : "") +
                                    ":verify_asan_link_order=0");
  }
  environment.timeoutSeconds = hostileTimeout;
  return environment;
}

inline ::testing::AssertionResult exitedWith(const RunResult &run, int status) {
  if (run.timedOut) {
    return ::testing::AssertionFailure() << "still running after the limit";
  }
  if (run.signal != 0) {
    return ::testing::AssertionFailure() << "killed by signal " << run.signal;
  }
  if (run.status != status) {
    return ::testing::AssertionFailure() << "status " << run.status;
  }
  return ::testing::AssertionSuccess();
}

} // namespace kestro::test
