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
  return kestro::runKestro(argc, argv);
}
