// Guard pages for fuzz targets and tests of readers: a buffer whose last byte touches a page that
// cannot be read or written, so a reader or writer that runs one byte past its end faults at once
// instead of corrupting something silently. The bytes in front of the buffer, up to its page's
// start, hold a fixed pattern that guarded_front_intact checks, for writers that run backwards.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

constexpr uint8_t GUARDED_FRONT = 0xA5;

struct guarded_buffer {
  uint8_t* data;  // size bytes; data + size is the first byte of the guard page
  uint64_t size;
  uint8_t* mapping;
  uint64_t mapping_bytes;
};

// n bytes (0 allowed) ending at a PROT_NONE page. Aborts when the mapping fails: a harness that
// cannot place its guard must not quietly run without it.
inline guarded_buffer guarded_alloc(uint64_t n) {
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  uint64_t data_pages = (n + page - 1) / page;
  uint64_t bytes = (data_pages + 1) * page;
  void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) abort();
  uint8_t* guard = static_cast<uint8_t*>(mapping) + data_pages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) abort();
  memset(mapping, GUARDED_FRONT, data_pages * page - n);
  return guarded_buffer{guard - n, n, static_cast<uint8_t*>(mapping), bytes};
}

// False when something wrote in front of the buffer.
inline bool guarded_front_intact(const guarded_buffer& buffer) {
  for (uint8_t* p = buffer.mapping; p < buffer.data; p++) {
    if (*p != GUARDED_FRONT) return false;
  }
  return true;
}

// A guarded copy of size bytes.
inline guarded_buffer guarded_copy(const uint8_t* bytes, uint64_t size) {
  guarded_buffer buffer = guarded_alloc(size);
  if (size > 0) memcpy(buffer.data, bytes, size);
  return buffer;
}

inline void guarded_free(guarded_buffer& buffer) {
  munmap(buffer.mapping, buffer.mapping_bytes);
  buffer = guarded_buffer{};
}
