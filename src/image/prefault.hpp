// Mapping in the pages of a static buffer before the run fills it.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestro {

// Maps in, writable, the pages that hold bytes[0..size): one system call
// instead of a page fault for each 4 KiB page the run first writes.
// Changes no byte. Nothing happens where
// the system cannot (before Linux 5.14, or elsewhere); the pages then come
// in as they are first written.
inline void prefault(void *bytes, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t page = 4096;
  // From the start of the page that holds the first byte.
  const std::size_t into = reinterpret_cast<std::uintptr_t>(bytes) % page;
  // The result does not matter: a page left out is faulted in on use.
  static_cast<void>(::madvise(static_cast<char *>(bytes) - into, size + into,
                              MADV_POPULATE_WRITE));
#else
  static_cast<void>(bytes);
  static_cast<void>(size);
#endif
}

} // namespace kestro
