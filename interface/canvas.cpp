// Clipped fills and texts for the element drawing; see canvas.h.
#include "interface/canvas.h"

#include "core/object/object.h"
#include "draw/blend.h"
#include "draw/text.h"
#include "interface/look.h"

namespace tessera {

namespace {

int64_t clamp(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace

canvas canvas_of(const object* o) {
  // A zero width must leave here, because the row count below divides by it.
  if (!o->base_address || o->width == 0) return canvas{nullptr, 0, 0};
  // Only whole rows count: 4096 bytes at width 100 are 1024 pixels, so 10 rows.
  int64_t rows_held = int64_t(o->size_byte / sizeof(uint32_t) / o->width);
  int64_t rows = o->height < rows_held ? o->height : rows_held;
  return canvas{o->base_address, o->width, rows};
}

void canvas_fill(const canvas& c, int64_t left, int64_t top, int64_t right, int64_t bottom,
                 uint32_t color) {
  if (!c.pixels) return;
  // The near edges may clamp to one past the end and the far edges to -1, so a rectangle wholly
  // outside turns empty instead of painting the border: columns 120..130 at width 100 become
  // 100..99.
  left = clamp(left, 0, c.width);
  right = clamp(right, -1, c.width - 1);
  top = clamp(top, 0, c.height);
  bottom = clamp(bottom, -1, c.height - 1);
  if (right < left || bottom < top) return;
  fill_area area{uint64_t(left), uint64_t(top), uint64_t(right - left + 1),
                 uint64_t(bottom - top + 1)};
  fill_rectangle(c.pixels, uint64_t(c.width), area, color);
}

void canvas_text(const canvas& c, const uint8_t* text, uint64_t length, int64_t x, int64_t y,
                 uint8_t alignment) {
  int64_t width = int64_t(text_width(FONT_DEFAULT, text, length));
  if (!c.pixels || width == 0) return;
  // start serves the bounds check alone; a centred text 25 wide at x 50 spans 38..62.
  int64_t start = x;
  if (alignment == TEXT_ALIGN_CENTER) start -= width >> 1;
  if (alignment == TEXT_ALIGN_RIGHT) start -= width;
  if (start < 0 || y < 0 || start + width > c.width || y + int64_t(FONT_ATLAS_ROWS) > c.height) {
    return;
  }
  // The pointer stays at the anchor x, since text_draw gets the alignment and shifts the text
  // itself.
  text_draw(FONT_DEFAULT, text, length, LOOK_TEXT, c.pixels + y * c.width + x, uint64_t(c.width),
            alignment);
}

}  // namespace tessera
