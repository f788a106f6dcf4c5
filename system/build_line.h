// The build line: the system's version and build time in grey at the desktop's top right.
#pragma once

#include <cstdint>

namespace tessera {

constexpr uint32_t BUILD_LINE_COLOR = 0xFF5D5D5D;

// Draws the line into the workbench (start-up step after the wallpaper).
void build_line_draw();

}  // namespace tessera
