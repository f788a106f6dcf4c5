// The taskbar clock: hours and minutes in the fixed font at the taskbar's right end, redrawn once
// per second (time_rtc includes the seconds, which only blink the colon).
#include "core/object/object.h"
#include "draw/blend.h"
#include "draw/text.h"
#include "kernel/kernel_interface.h"
#include "taskbar/taskbar.h"

namespace tessera {

namespace {

constexpr uint32_t CLOCK_WHITE = 0xFFFFFFFF;
constexpr uint32_t CLOCK_GREY = 0xFF5D5D5D;
constexpr uint64_t CLOCK_TEXT_ROW = 4;
constexpr uint8_t CLOCK_ZERO[] = {'0'};
constexpr uint8_t CLOCK_COLON[] = {':'};

// At least two digits: a value below 10 gets a leading zero in zero_color. Returns the width
// drawn, so that the caller's pen can follow on.
uint64_t clock_draw_two_digits(uint32_t value, uint32_t zero_color, uint32_t* pen,
                               uint64_t scanline) {
  uint64_t width = 0;
  if (value < 10) {
    width = text_draw(FONT_FIXED, CLOCK_ZERO, 1, zero_color, pen, scanline, TEXT_ALIGN_LEFT);
  }
  return width + text_draw_number(FONT_FIXED, value, 10, CLOCK_WHITE, pen + width, scanline,
                                  TEXT_ALIGN_LEFT);
}

void clock_clear(object* bar) {
  uint64_t w = bar->width;
  uint64_t h = bar->height;
  if (h <= CLOCK_TEXT_ROW) return;
  fill_rectangle(
      bar->base_address, w,
      fill_area{w - TASKBAR_CLOCK_WIDTH, CLOCK_TEXT_ROW, TASKBAR_CLOCK_WIDTH, h - CLOCK_TEXT_ROW},
      0);
}

}  // namespace

// A taskbar narrower than the clock (48 pixels) shows no clock: its text would start left of
// the buffer.
void taskbar_clock_update(object* bar) {
  uint32_t t = kernel->time_rtc();
  if (t == taskbar_clock_last) return;
  taskbar_clock_last = t;
  uint64_t w = bar->width;
  if (w < TASKBAR_CLOCK_WIDTH) return;
  clock_clear(bar);
  uint32_t* pen = bar->base_address + CLOCK_TEXT_ROW * w + (w - TASKBAR_CLOCK_WIDTH);
  pen += clock_draw_two_digits((t >> 16) & 0xFF, CLOCK_GREY, pen, w);
  uint32_t colon = (t & 1) == 0 ? CLOCK_WHITE : CLOCK_GREY;
  pen += text_draw(FONT_FIXED, CLOCK_COLON, 1, colon, pen, w, TEXT_ALIGN_LEFT);
  clock_draw_two_digits((t >> 8) & 0xFF, CLOCK_WHITE, pen, w);
  object_flags_set(bar, OBJECT_FLAG_FLUSH);
}

}  // namespace tessera
