// The last three steps of every iteration: dirty zones split per visible object, blended bottom
// up into the double buffer, and what was painted copied to the framebuffer.
#pragma once

#include <cstdint>

namespace tessera {

constexpr uint16_t SCREEN_FLAG_DIRTY = 0x0001;  // the double buffer holds changes not yet flushed

// The columns of one screen row painted since the last flush, left to right - 1; right 0: none.
struct painted_row {
  uint16_t left;
  uint16_t right;
};

// Screens of up to this many rows have their painted rows recorded (in the core's own storage,
// so start-up takes no pages for them); taller ones are flushed whole.
constexpr uint64_t PAINTED_ROWS_CAPACITY = 8192;

extern uint32_t* double_buffer;    // W x H pixels, stride W
extern painted_row* painted_rows;  // H rows, or null: every flush copies the whole screen
extern uint16_t screen_flags;
// Flushes that copied the double buffer to the framebuffer: a kernel that shows the framebuffer
// elsewhere looks at it only after this moved.
extern uint64_t framebuffer_flush_count;

// Columns left to right - 1 of rows top to bottom - 1; right 0: no pixel.
struct flushed_area {
  uint16_t left;
  uint16_t top;
  uint16_t right;
  uint16_t bottom;
};
// The smallest rectangle holding every pixel the flushes copied to the framebuffer since it was
// last cleared: a kernel that shows the framebuffer elsewhere looks only there after a flush,
// and clears it (= {}) once it has.
extern flushed_area framebuffer_flushed;

// Start values: the given double buffer, nothing waiting to be flushed, no flush counted, but
// every row counted as painted, so that the first flush copies the whole screen.
void compose_reset(uint32_t* buffer);

void zone_fill();
void zone_compose();
void framebuffer_flush();

}  // namespace tessera
