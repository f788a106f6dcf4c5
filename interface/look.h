// The look of the system's windows: the palette and the sizes of the frame, the header band, the
// control slots and the menu bar. Drawing (interface/, taskbar/, the apps) and input's hit tests
// (input/press.cpp) take their numbers from here.
#pragma once

#include <cstdint>

namespace tessera {

constexpr uint32_t LOOK_RING = 0x40000000;         // outermost ring, blended by the compositor
constexpr uint32_t LOOK_INTERIOR = 0xFF202020;     // window interior
constexpr uint32_t LOOK_BAND = 0xFF282828;         // header band, menu bar, controls, options
constexpr uint32_t LOOK_RAISED = 0xFF303030;       // button body, hovered option, submenus
constexpr uint32_t LOOK_BORDER = 0xFF383838;       // button border
constexpr uint32_t LOOK_HOVER = 0xFF404040;        // hovered button, minimize and maximize
constexpr uint32_t LOOK_CLOSE_HOVER = 0xFF802020;  // hovered close control
constexpr uint32_t LOOK_TEXT = 0xFFF0F0F0;         // texts and control glyphs

constexpr int64_t LOOK_CONTROL_SIZE = 20;  // a control slot is 20 x 20 pixels
constexpr int64_t LOOK_MENU_BAR_TOP = 20;
constexpr int64_t LOOK_MENU_BAR_BOTTOM = 38;

// A rectangle of a window's own pixels, both ends included.
struct look_area {
  int64_t left;
  int64_t top;
  int64_t right;
  int64_t bottom;
};

// The header band of a window `width` pixels wide: rows 1..20 inside the frame's top ring, and
// columns 1 up to the last one left of the three control slots (61 pixels from the right edge).
constexpr look_area look_header_band(int64_t width) {
  return {1, 1, width - 62, 20};
}

// The left column of control slot `slot` (1 is the rightmost): slots are 20 pixels wide and line
// up from the right edge inward, inside the frame's right ring.
constexpr int64_t look_control_slot_x(int64_t width, int64_t slot) {
  return width - LOOK_CONTROL_SIZE * slot - 1;
}

}  // namespace tessera
