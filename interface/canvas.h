// Clipped drawing into an object's own pixels, for the element drawing. Interface texts come from
// clients, so their rectangles may lie anywhere: every rectangle goes through canvas_fill, which
// clips to the object, and every text through canvas_text, which draws only a text whose whole
// box lies inside the object (text_draw itself does not clip).
#pragma once

#include <cstdint>

namespace tessera {

struct object;

// The pixels an object's buffer really holds: its rows, but never more than size_byte covers,
// and nothing at all while base_address is null.
struct canvas {
  uint32_t* pixels;
  int64_t width;
  int64_t height;
};

canvas canvas_of(const object* o);

// Stores color in rows top..bottom and columns left..right, both ends included, of the part that
// lies inside the canvas.
void canvas_fill(const canvas& c, int64_t left, int64_t top, int64_t right, int64_t bottom,
                 uint32_t color);

// FONT_DEFAULT text in the element colour, anchored at (x, y) as text_draw anchors it. A text
// whose 16 rows or columns would leave the canvas is not drawn at all.
void canvas_text(const canvas& c, const uint8_t* text, uint64_t length, int64_t x, int64_t y,
                 uint8_t alignment);

}  // namespace tessera
