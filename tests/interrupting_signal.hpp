// A signal that interrupts a blocking system call instead of letting it
// restart, for the tests of the tool's EINTR retries.
#pragma once

#if !defined(_WIN32)
#include <csignal> // with POSIX sigaction on the systems this runs on

namespace kestro::test {

// SIGUSR1s taken since the last InterruptingSignal was installed.
inline volatile std::sig_atomic_t signalsTaken = 0;

// While it lives, SIGUSR1 runs a handler installed without SA_RESTART: a
// read() or write() it reaches while blocked returns early (EINTR, or the
// bytes moved so far) instead of being restarted. The earlier handler comes
// back at the end of the scope, also when an assertion leaves it early.
struct InterruptingSignal {
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { signalsTaken = signalsTaken + 1; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART
    installed = sigaction(SIGUSR1, &action, &before) == 0;
    signalsTaken = 0;
  }
  ~InterruptingSignal() {
    if (installed) {
      sigaction(SIGUSR1, &before, nullptr);
    }
  }
  InterruptingSignal(const InterruptingSignal &) = delete;
  InterruptingSignal &operator=(const InterruptingSignal &) = delete;

  struct sigaction before {};
  bool installed = false;
};

} // namespace kestro::test
#endif
