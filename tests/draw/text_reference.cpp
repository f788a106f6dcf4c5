/*
 * Computes expected text pixels directly from font_atlas: reference_draw looks up each glyph's
 * column and width, blends its 16 rows and advances the pen by that width.
 */
#include "text_reference.h"

#include "tessera.h"

using namespace tessera;

uint64_t reference_glyph_width(uint8_t font, uint8_t c) {
  return font == FONT_DEFAULT ? font_widths[c - 32] : 8;
}

uint64_t reference_glyph_column(uint8_t font, uint8_t c) {
  if (font != FONT_DEFAULT) return 8 * uint64_t(c - 32);
  // The 95 fixed glyphs of 8 columns come first: 95 * 8 = 760.
  uint64_t column = 760;
  for (uint8_t before = 32; before < c; ++before) column += font_widths[before - 32];
  return column;
}

canvas canvas_make(uint64_t width, uint64_t height, uint32_t background) {
  return {width, height, std::vector<uint32_t>(width * height, background)};
}

void reference_draw(canvas& target, uint8_t font, const std::string& text, uint32_t color,
                    uint64_t x, uint64_t y) {
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    uint64_t column = reference_glyph_column(font, c);
    for (uint64_t row = 0; row < 16; ++row) {
      for (uint64_t k = 0; k < reference_glyph_width(font, c); ++k) {
        uint8_t v = font_atlas[row * 1481 + column + k];
        uint32_t* pixel = target.at(x + k, y + row);
        // Zero coverage must be skipped, since color_blend changes the pixel even at alpha 0:
        // 0xFF204060 would become 0xFE1F3F5F.
        if (v != 0) *pixel = color_blend(*pixel, uint32_t(v) << 24 | (color & 0x00FFFFFF));
      }
    }
    x += reference_glyph_width(font, c);
  }
}
