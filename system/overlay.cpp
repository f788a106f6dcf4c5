// The statistics overlay: what each of its seven lines shows (OVERLAY_LINES) and when the main
// loop redraws it (overlay_step). Every figure is read from the kernel as it is drawn.
#include "system/overlay.h"

#include "core/object/object.h"
#include "draw/blend.h"
#include "draw/text.h"
#include "kernel/kernel_interface.h"
#include "system/system.h"
#include "taskbar/taskbar.h"

namespace tessera {

uint64_t overlay_next_refresh;
uint16_t overlay_pointer_x;
uint16_t overlay_pointer_y;

namespace {

constexpr uint64_t OVERLAY_LINE_HEIGHT = 16;
constexpr uint64_t OVERLAY_VALUE_GAP = 8;  // between two values of one line
constexpr uint8_t OVERLAY_RADIX = 10;

// What follows a label: a figure read when drawn, or a constant text.
struct overlay_item {
  uint64_t (*read)();
  const char* text;
};

struct overlay_line {
  const char* label;  // ends with one blank
  overlay_item items[2];
};

uint64_t overlay_microtime() {
  return kernel_read(kernel->microtime) >> 10;
}
uint64_t overlay_mouse_x() {
  return kernel_read(kernel->mouse_x);
}
uint64_t overlay_mouse_y() {
  return kernel_read(kernel->mouse_y);
}
uint64_t overlay_pages() {
  return kernel_read(kernel->page_available);
}
uint64_t overlay_objects() {
  return object_list_size();  // client tasks insert objects meanwhile
}
uint64_t overlay_tasks() {
  return kernel_read(kernel->task_count);
}
uint64_t overlay_entry_width() {
  return taskbar_entry_width;
}

// "372" is the object arena's capacity and "56" the width the taskbar keeps for its clock; like
// "95" they are shown as written, not computed.
constexpr overlay_line OVERLAY_LINES[] = {
    {"microtime [u] ", {{overlay_microtime, nullptr}, {}}},
    {"mouse [xy] ", {{overlay_mouse_x, nullptr}, {overlay_mouse_y, nullptr}}},
    {"free [p] ", {{overlay_pages, nullptr}, {}}},
    {"windows [o] ", {{overlay_objects, nullptr}, {nullptr, "372"}}},
    {"tasks [e] ", {{overlay_tasks, nullptr}, {nullptr, "95"}}},
    {"element [w] ", {{overlay_entry_width, nullptr}, {}}},
    {"clock [w] ", {{nullptr, "56"}, {}}},
};

uint64_t overlay_text(const char* text, uint32_t* target) {
  uint64_t length = 0;
  while (text[length] != 0) ++length;
  return text_draw(FONT_FIXED, reinterpret_cast<const uint8_t*>(text), length, OVERLAY_COLOR,
                   target, OVERLAY_WIDTH, TEXT_ALIGN_LEFT);
}

uint64_t overlay_item_draw(const overlay_item& item, uint32_t* target) {
  if (item.text != nullptr) return overlay_text(item.text, target);
  return text_draw_number(FONT_FIXED, item.read(), OVERLAY_RADIX, OVERLAY_COLOR, target,
                          OVERLAY_WIDTH, TEXT_ALIGN_LEFT);
}

// Each item starts where the previous one's returned width ends; values after the first keep a
// gap of 8 (the label's own trailing blank separates it from the first).
void overlay_line_draw(const overlay_line& line, uint32_t* row) {
  uint64_t x = overlay_text(line.label, row);
  for (uint64_t i = 0; i < 2 && (line.items[i].read || line.items[i].text); ++i) {
    if (i > 0) x += OVERLAY_VALUE_GAP;
    x += overlay_item_draw(line.items[i], row + x);
  }
}

}  // namespace

void overlay_reset() {
  overlay_next_refresh = kernel_read(kernel->microtime);
  overlay_pointer_x = kernel_read(kernel->mouse_x);
  overlay_pointer_y = kernel_read(kernel->mouse_y);
}

void overlay_refresh() {
  if (overlay == nullptr || overlay->base_address == nullptr) return;
  uint32_t* pixels = overlay->base_address;
  fill_span(pixels, uint64_t(OVERLAY_WIDTH) * OVERLAY_HEIGHT, 0);
  uint64_t y = 0;
  for (const overlay_line& line : OVERLAY_LINES) {
    overlay_line_draw(line, pixels + y * OVERLAY_WIDTH);
    y += OVERLAY_LINE_HEIGHT;
  }
  object_flags_set(overlay, OBJECT_FLAG_FLUSH);
}

// Equal to the deadline does not count: only a reading past it redraws.
void overlay_step() {
  uint16_t x = kernel_read(kernel->mouse_x);
  uint16_t y = kernel_read(kernel->mouse_y);
  bool moved = x != overlay_pointer_x || y != overlay_pointer_y;
  if (moved || kernel_read(kernel->microtime) > overlay_next_refresh) {
    overlay_next_refresh = kernel_read(kernel->microtime) + OVERLAY_REFRESH_PERIOD;
    overlay_refresh();
  }
  overlay_pointer_x = x;
  overlay_pointer_y = y;
}

}  // namespace tessera
