// libFuzzer harness: any bytes, loaded through a real FILE stream, must give
// outcome 0, 1 or 2, the same result when loaded again, and the same outcome
// and image as the plain reference loader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"

namespace {

// Large images live outside the stack; one temporary file is reused.
kestro::RomImage first;
kestro::RomImage second;
kestro::RomImage reference;

std::FILE *stream() {
  static std::FILE *file = std::tmpfile();
  if (file == nullptr) {
    std::perror("tmpfile");
    std::abort();
  }
  return file;
}

void fail(const char *what) {
  std::fprintf(stderr, "kestro_loader_fuzz: %s\n", what);
  std::abort();
}

int load(std::FILE *file, kestro::RomImage &rom,
         int (*loader)(std::FILE *, kestro::RomImage &)) {
  std::memset(rom.data(), 0, sizeof rom); // one intercepted call under ASan
  std::rewind(file);
  return loader(file, rom);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  std::FILE *file = stream();
  std::rewind(file);
  if (ftruncate(fileno(file), 0) != 0 ||
      std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
    fail("cannot write the input to the temporary file");
  }

  const int outcome = load(file, first, kestro::loadObjectFile);
  if (outcome < 0 || outcome > 2) {
    fail("outcome outside 0..2");
  }
  if (load(file, second, kestro::loadObjectFile) != outcome ||
      std::memcmp(second.data(), first.data(), sizeof first) != 0) {
    fail("the same bytes loaded twice differ");
  }
  if (load(file, reference, kestro::test::referenceLoad) != outcome) {
    fail("outcome differs from the reference loader");
  }
  if (std::memcmp(reference.data(), first.data(), sizeof first) != 0) {
    fail("image differs from the reference loader");
  }
  return 0;
}
