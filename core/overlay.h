// The statistics overlay: seven lines of live figures in the top-left corner.
#pragma once

#include <cstdint>

constexpr uint16_t OVERLAY_WIDTH = 320;
constexpr uint16_t OVERLAY_HEIGHT = 180;

extern uint64_t overlay_next_refresh;

void overlay_refresh();
