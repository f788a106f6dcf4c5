// The build line at the desktop's top right: 52 characters of the fixed font, right-aligned at
// the screen's right edge, their 16-row cells starting one row above the screen.
#include "system/build_line.h"

#include "core/object/object.h"
#include "draw/text.h"
#include "system/system.h"

namespace tessera {

namespace {

constexpr uint8_t BUILD_LINE[] = "build: v0.2051 x86_64, compiled Dec  8 2022 10:45:44";
constexpr uint64_t BUILD_LINE_LENGTH = sizeof(BUILD_LINE) - 1;
static_assert(BUILD_LINE_LENGTH == 52);

// The cells' row 0 lies above the screen and is blank for every character of the line, so the
// drawing starts at glyph row 1, which lands on the screen's row 0.
constexpr uint64_t BUILD_LINE_FIRST_ROW = 1;

}  // namespace

// Nothing is written outside the workbench: the pen starts on the screen's first row, not at
// the end of the row above it; a screen narrower than the line shows only the characters that
// fit whole, keeping its right end; a screen too short for the 15 drawn rows shows no line.
void build_line_draw() {
  if (workbench == nullptr || workbench->base_address == nullptr) return;
  if (screen_height < FONT_ATLAS_ROWS - BUILD_LINE_FIRST_ROW) return;
  uint64_t fitting = screen_width / FONT_FIXED_WIDTH;
  uint64_t length = fitting < BUILD_LINE_LENGTH ? fitting : BUILD_LINE_LENGTH;
  text_draw_rows(FONT_FIXED, BUILD_LINE + BUILD_LINE_LENGTH - length, length, BUILD_LINE_COLOR,
                 workbench->base_address + screen_width, screen_width, TEXT_ALIGN_RIGHT,
                 BUILD_LINE_FIRST_ROW);
}

}  // namespace tessera
