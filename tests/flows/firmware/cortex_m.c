/* A small Cortex-M program as a firmware build has one: a vector table at
   the start of flash, code, constant data, and initialised data that the
   linker places in flash after them. */
extern unsigned long stack_top, data_load, data_start, data_end;

#define B(x) ((x) & 0xff)
#define ROW(n) B(n), B(n + 7), B(n + 13), B(n + 29), B(n + 31), B(n + 47), B(n + 59), B(n + 61)
#define ROWS(n) ROW(n), ROW(n + 1), ROW(n + 2), ROW(n + 3)
static const unsigned char table[256] = {ROWS(0), ROWS(64), ROWS(128), ROWS(192),
                                         ROWS(17), ROWS(81), ROWS(145), ROWS(209)};
static const char banner[] = "kestro: firmware linked at 0x08000000";
static volatile unsigned counter = 0x12345678;

void reset(void) {
  const unsigned long *from = &data_load;
  for (unsigned long *to = &data_start; to < &data_end;) {
    *to++ = *from++;
  }
  for (;;) {
    counter += table[counter & 0xff] + banner[counter % sizeof banner];
  }
}

__attribute__((section(".vectors"), used)) static void (*const vectors[])(void) = {
    (void (*)(void))&stack_top, reset};
