// The statistics overlay: seven lines of live figures in the top-left corner, redrawn by the
// main loop's first step when the pointer moved or the refresh time passed.
#pragma once

#include <cstdint>

namespace tessera {

constexpr uint16_t OVERLAY_WIDTH = 320;
constexpr uint16_t OVERLAY_HEIGHT = 180;
constexpr uint32_t OVERLAY_COLOR = 0xFFFFFFFF;
constexpr uint64_t OVERLAY_REFRESH_PERIOD = 1024;  // microtime counts between timed redraws

extern uint64_t overlay_next_refresh;
// The pointer as the previous iteration read it.
extern uint16_t overlay_pointer_x;
extern uint16_t overlay_pointer_y;

// The refresh deadline starts at the current microtime and the pointer where it is (called once
// start-up is done).
void overlay_reset();
// Main-loop step 1: redraws the overlay when the pointer moved since the previous iteration or
// microtime passed the deadline, then remembers the pointer.
void overlay_step();
void overlay_refresh();

}  // namespace tessera
