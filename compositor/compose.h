// The last three steps of every iteration: dirty zones split per visible object, blended bottom
// up into the double buffer, and the double buffer copied to the framebuffer when it changed.
#pragma once

#include <cstdint>

constexpr uint16_t SCREEN_FLAG_DIRTY = 0x0001;  // the double buffer holds changes not yet flushed

extern uint32_t* double_buffer;  // W x H pixels, stride W
extern uint16_t screen_flags;

// Start values: the given double buffer, nothing waiting to be flushed.
void compose_reset(uint32_t* buffer);

void zone_fill();
void zone_compose();
void framebuffer_flush();
