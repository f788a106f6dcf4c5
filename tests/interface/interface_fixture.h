// Shared by the interface tests: fresh object stores on the test kernel, windows whose pixels sit
// between canary borders, compiling a text as the create hook does, and reading element lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guarded_text.h"
#include "support/test_kernel.h"

constexpr uint32_t CANARY = 0x5A5A5A5A;
constexpr uint64_t CANARY_PIXELS = 4096;

// A window record outside the arena, its pixels in `pixels` between two canary borders.
struct canvas_window {
  object o{};
  std::vector<uint32_t> pixels;

  canvas_window(uint16_t width, uint16_t height, uint32_t fill = 0) {
    uint64_t count = uint64_t(width) * height;
    pixels.assign(count + 2 * CANARY_PIXELS, CANARY);
    for (uint64_t i = 0; i < count; i++) pixels[CANARY_PIXELS + i] = fill;
    o.width = width;
    o.height = height;
    o.size_byte = uint32_t(count * 4);
    o.base_address = pixels.data() + CANARY_PIXELS;
    o.flags = OBJECT_FLAG_EXIST;
  }
  uint32_t at(int x, int y) const { return o.base_address[uint64_t(y) * o.width + uint64_t(x)]; }
  bool canaries_intact() const {
    for (uint64_t i = 0; i < CANARY_PIXELS; i++) {
      if (pixels[i] != CANARY || pixels[pixels.size() - 1 - i] != CANARY) return false;
    }
    return true;
  }
};

class InterfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    test_kernel_start(1024, 768);
    object_reset(static_cast<object*>(kernel->memory_alloc_page(OBJECT_ARENA_PAGES)),
                 static_cast<object**>(kernel->memory_alloc_page(OBJECT_LIST_PAGES)));
  }

  // Squeezes and compiles text for o, as the create hook does; the text lives against a guard
  // page for as long as the test runs.
  uint8_t* compile(object* o, const std::string& text) {
    texts_.push_back(std::make_unique<guarded_text>(text));
    uint8_t* t = texts_.back()->data();
    json_squeeze(t);
    o->properties = t;
    interface_compile(o);
    return o->properties;
  }

  uint8_t* compile_and_draw(object* o, const std::string& text) {
    uint8_t* list = compile(o, text);
    interface_draw_frame(o);
    interface_draw(o);
    return list;
  }

 private:
  std::vector<std::unique_ptr<guarded_text>> texts_;
};

// The offsets and types of every element of a list, in order.
struct element_at {
  uint64_t offset;
  uint8_t type;
  bool operator==(const element_at&) const = default;
};

inline std::vector<element_at> elements_of(const uint8_t* list) {
  std::vector<element_at> out;
  for (uint64_t at = 0; !element_list_end(list + at); at += list[at + 1]) {
    out.push_back({at, list[at]});
  }
  return out;
}

inline std::string text_of(const uint8_t* bytes, uint64_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

inline void PrintTo(const element_at& e, std::ostream* os) {
  *os << "{" << e.offset << ", type " << int(e.type) << "}";
}
