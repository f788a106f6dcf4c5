// The create hook's interface steps on fuzzed input: squeeze, interface_compile, frame and element
// drawing, and every element redrawn hovered, on a window of fuzzed size. The first four bytes
// give the window's width and height, the rest is the interface text. The core runs on the tests'
// in-process kernel, its pages from here.
//
// Overruns fault or are found: the text and the window's pixels end at guard pages; every page
// block of the kernel (element lists, submenu windows) has a guard page behind it and a pattern
// page in front; and the bytes between a list's end byte or a submenu's last pixel and the end of
// its pages must still be zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/object/object.h"
#include "fuzz/support.h"
#include "interface/interface.h"
#include "interface/json.h"
#include "kernel/kernel_interface.h"
#include "support/test_kernel.h"

using namespace tessera;

namespace {

constexpr uint16_t WINDOW_SIZE_MASK = 0x1FF;  // windows up to 511 x 511 keep every input quick

struct page_block {
  guarded_buffer buffer;
  uint8_t* pages;
  uint64_t bytes;
};

std::vector<page_block> blocks;

// The test kernel's pages, each block behind a pattern page and before a guard page.
void* guarded_take(uint64_t bytes) {
  guarded_buffer buffer = guarded_alloc(bytes + PAGE_BYTES);
  memset(buffer.data, GUARDED_FRONT, PAGE_BYTES);
  blocks.push_back(page_block{buffer, buffer.data + PAGE_BYTES, bytes});
  return blocks.back().pages;
}

const page_block* block_of(const void* pages) {
  for (const page_block& b : blocks) {
    if (b.pages == pages) return &b;
  }
  abort();  // every list and submenu pixel buffer comes from the kernel
}

void guarded_give(void* pages, uint64_t) {
  page_block* b = const_cast<page_block*>(block_of(pages));
  guarded_free(b->buffer);
  blocks.erase(blocks.begin() + (b - blocks.data()));
}

void check_zero_after(const void* pages, uint64_t used) {
  const page_block* b = block_of(pages);
  if (used > b->bytes) abort();
  for (uint64_t i = used; i < b->bytes; i++) {
    if (b->pages[i] != 0) abort();
  }
}

void check_fronts() {
  for (const page_block& b : blocks) {
    for (uint64_t i = 0; i < PAGE_BYTES; i++) {
      if (b.buffer.data[i] != GUARDED_FRONT) abort();
    }
  }
}

// As the input step does when the pointer passes over each element.
void draw_hovered(object* o, uint8_t* list) {
  for (uint8_t* e = list; !element_list_end(e); e += e[1]) {
    e[2] |= ELEMENT_FLAG_HOVER;
    if (e[0] == ELEMENT_TYPE_BUTTON) interface_draw_button(o, reinterpret_cast<element_label*>(e));
    if (e[0] >= ELEMENT_TYPE_CONTROL_CLOSE && e[0] <= ELEMENT_TYPE_CONTROL_MAXIMIZE) {
      interface_draw_control(o, reinterpret_cast<element_rectangle*>(e));
    }
    if (e[0] == ELEMENT_TYPE_MENU_OPTION || e[0] == ELEMENT_TYPE_SUBMENU_OPTION) {
      interface_draw_option(o, reinterpret_cast<element_option*>(e),
                            e[0] == ELEMENT_TYPE_MENU_OPTION);
    }
  }
}

// The submenu windows: their pixels and rows stay inside their pages.
void check_submenus() {
  for (uint64_t i = 0; i < object_list_count; i++) {
    object* s = object_list[i];
    if (!(object_flags(s) & OBJECT_FLAG_MENU) || !s->base_address) continue;
    uint8_t* rows = object_elements(s);
    if (rows) {
      draw_hovered(s, rows);
      check_zero_after(rows, element_list_bytes(rows));
    }
    check_zero_after(s->base_address, s->size_byte);
  }
}

void run(uint16_t width, uint16_t height, guarded_buffer& text) {
  object* o = object_create(0, 0, width, height, OBJECT_FLAG_NEW);
  guarded_buffer pixels = guarded_alloc(o->size_byte);
  o->base_address = reinterpret_cast<uint32_t*>(pixels.data);
  if (json_squeeze(text.data) > 0) {
    o->properties = text.data;
    interface_compile(o);
    uint8_t* list = o->properties;
    if (list) {
      if (element_list_bytes(list) != interface_size(text.data)) abort();
      check_zero_after(list, element_list_bytes(list));
    }
    interface_draw_frame(o);
    interface_draw(o);
    if (list) draw_hovered(o, list);
    check_submenus();
  }
  if (!guarded_front_intact(pixels)) abort();
  check_fronts();
  guarded_free(pixels);
}

}  // namespace

// A misuse of the kernel is a fault the fuzzer has found.
void test_kernel_misuse(const char*) {
  abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return -1;
  uint16_t width = uint16_t((data[0] | data[1] << 8) & WINDOW_SIZE_MASK);
  uint16_t height = uint16_t((data[2] | data[3] << 8) & WINDOW_SIZE_MASK);
  guarded_buffer text = guarded_alloc(size - 4 + 1);
  if (size > 4) memcpy(text.data, data + 4, size - 4);
  text.data[size - 4] = 0;

  test_kernel& k = test_kernel_start(1, 1);
  k.pages = {guarded_take, guarded_give};
  test_kernel_set_task(2, TASK_RECORD_FLAG_SHARED_SPACE);
  std::vector<uint8_t> arena(OBJECT_ARENA_PAGES * PAGE_BYTES, 0);
  std::vector<uint8_t> list(OBJECT_LIST_PAGES * PAGE_BYTES, 0);
  object_reset(reinterpret_cast<object*>(arena.data()), reinterpret_cast<object**>(list.data()));

  run(width, height, text);

  object_reset(nullptr, nullptr);
  kernel = nullptr;
  test_kernel_stop();
  guarded_free(text);
  return 0;
}
