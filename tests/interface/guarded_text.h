// A zero-terminated text whose terminating zero is the last byte before a guard page: a reader
// that looks one byte past the end of the text faults at once.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz/support.h"

struct guarded_text {
  guarded_buffer buffer;

  explicit guarded_text(const std::string& text) {
    buffer = guarded_copy(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
  }
  ~guarded_text() { guarded_free(buffer); }
  guarded_text(const guarded_text&) = delete;
  guarded_text& operator=(const guarded_text&) = delete;

  uint8_t* data() const { return buffer.data; }
  std::string str() const { return reinterpret_cast<const char*>(buffer.data); }
};
