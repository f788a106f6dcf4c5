// Pointer and keyboard: keys to the active window's owner, hover, presses, releases and drags.
#pragma once

#include <cstdint>

namespace tessera {

struct object;

extern uint8_t mouse_left_held;
extern uint8_t header_drag;

void input_reset();
void input_handle();
object* object_find_by_point(uint16_t x, uint16_t y);

}  // namespace tessera
