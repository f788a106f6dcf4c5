// A plain reference for glyph drawing, written from the atlas layout alone: what each pixel must
// become when a text is drawn with its pen at a given column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first atlas column of character c's glyph in font.
uint64_t reference_glyph_column(uint8_t font, uint8_t c);
uint64_t reference_glyph_width(uint8_t font, uint8_t c);

// A width x height canvas of `background`.
struct canvas {
  uint64_t width;
  uint64_t height;
  std::vector<uint32_t> pixels;
  uint32_t* at(uint64_t x, uint64_t y) { return &pixels[y * width + x]; }
};
canvas canvas_make(uint64_t width, uint64_t height, uint32_t background);

// Blends text glyph by glyph into the canvas, its pen at (x, y), every character printable.
void reference_draw(canvas& target, uint8_t font, const std::string& text, uint32_t color,
                    uint64_t x, uint64_t y);
