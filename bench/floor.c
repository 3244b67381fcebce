/* The floor of the typical job for bench/run: writes the nine files kestro
   writes, with one open(), write() and close() each, from bytes built into
   the program (an earlier run's outputs, in the folder OUTPUTS names when
   it is compiled). It reads nothing and checks nothing: any tool that
   writes these files pays at least this.

     cc -O2 -static -DOUTPUTS='"/path/to/outputs"' -o floor floor.c */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#ifndef OUTPUTS
#error "OUTPUTS must name the folder of the nine files"
#endif

#define EMBED(symbol, file)                                                    \
  __asm__(".section .rodata\n"                                                 \
          ".balign 64\n" #symbol "_start:\n"                                   \
          ".incbin \"" OUTPUTS "/" file "\"\n" #symbol "_end:\n"               \
          ".previous\n");                                                      \
  extern const char symbol##_start[] __asm__(#symbol "_start");                \
  extern const char symbol##_end[] __asm__(#symbol "_end");

EMBED(rom, "rom.dat")
EMBED(code0, "code0.hex")
EMBED(code1, "code1.hex")
EMBED(code2, "code2.hex")
EMBED(code3, "code3.hex")
EMBED(code4, "code4.hex")
EMBED(code5, "code5.hex")
EMBED(code6, "code6.hex")
EMBED(code7, "code7.hex")

static int put(const char *name, const char *start, const char *end) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0)
    return 1;
  size_t size = (size_t)(end - start);
  int bad = write(fd, start, size) != (ssize_t)size;
  return close(fd) != 0 || bad;
}

int main(void) {
  return put("rom.dat", rom_start, rom_end) |
         put("code0.hex", code0_start, code0_end) |
         put("code1.hex", code1_start, code1_end) |
         put("code2.hex", code2_start, code2_end) |
         put("code3.hex", code3_start, code3_end) |
         put("code4.hex", code4_start, code4_end) |
         put("code5.hex", code5_start, code5_end) |
         put("code6.hex", code6_start, code6_end) |
         put("code7.hex", code7_start, code7_end);
}
