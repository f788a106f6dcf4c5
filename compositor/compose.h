// The last three steps of every iteration: dirty zones split per visible object, blended bottom
// up into the double buffer, and the double buffer copied to the framebuffer when it changed.
#pragma once

#include <cstdint>

constexpr uint16_t SCREEN_FLAG_DIRTY = 0x0001;  // the double buffer holds changes not yet flushed

extern uint32_t* double_buffer;  // W x H pixels, stride W
extern uint16_t screen_flags;
// Flushes that copied the double buffer to the framebuffer: a kernel that shows the framebuffer
// elsewhere looks at it only after this moved.
extern uint64_t framebuffer_flush_count;

// Start values: the given double buffer, nothing waiting to be flushed, no flush counted.
void compose_reset(uint32_t* buffer);

void zone_fill();
void zone_compose();
void framebuffer_flush();
