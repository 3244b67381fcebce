#include <cstdio>

#include "driver/driver.hpp"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

int main(int argc, char **argv) {
#if defined(_WIN32)
  // Messages keep their bare line feeds, as on every other platform.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Standard output's buffer given before any output file changes: made at
  // the first message, the C library would allocate it after rom.dat was
  // replaced, deep in the stack, where a small stack or a tight address
  // space must not end the run half way. Each message ends the run, so
  // holding it until the exit shows nothing else.
  static char messages[BUFSIZ];
  std::setvbuf(stdout, messages, _IOFBF, sizeof messages);
  return kestro::runKestro(argc, argv);
}
