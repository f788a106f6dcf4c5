// Measuring and drawing texts in the two built-in fonts, and numbers in a radix. The glyphs and
// the proportional widths are data of their own (font_atlas.cpp); start reading at text_draw.
#include "draw/text.h"

#include "draw/blend.h"

namespace tessera {

namespace {

bool character_printable(uint8_t c) {
  return c >= FONT_FIRST_CHARACTER && c <= FONT_LAST_CHARACTER;
}

uint64_t character_width(uint8_t font, uint8_t c) {
  return font == FONT_DEFAULT ? font_widths[c - FONT_FIRST_CHARACTER] : FONT_FIXED_WIDTH;
}

// Where each glyph row lands, from the pen: rows above first_row are never drawn.
struct glyph_rows {
  uint64_t first_row;
  int64_t offset[FONT_ATLAS_ROWS];
};

glyph_rows glyph_rows_make(uint64_t first_row, uint64_t scanline) {
  glyph_rows rows{first_row, {}};
  for (uint64_t row = 0; row < FONT_ATLAS_ROWS; ++row) {
    rows.offset[row] = (int64_t(row) - int64_t(first_row)) * int64_t(scanline);
  }
  return rows;
}

// Blends glyph g's ink at pen. Only pixels with coverage are visited, and none of them is tested.
inline void glyph_draw(uint64_t glyph, const glyph_rows& rows, uint64_t source, uint32_t* pen) {
  const font_ink_pixel* pixel = font_ink + font_ink_start[glyph];
  const font_ink_pixel* end = font_ink + font_ink_start[glyph + 1];
  while (pixel != end && pixel->row < rows.first_row) ++pixel;
  for (; pixel != end; ++pixel) {
    uint32_t* target = pen + rows.offset[pixel->row] + pixel->column;
    *target = color_blend_spread(*target, source, pixel->coverage);
  }
}

uint32_t* text_pen_start(uint32_t* target, uint64_t width, uint8_t alignment) {
  if (alignment == TEXT_ALIGN_CENTER) return target - (width >> 1);
  if (alignment == TEXT_ALIGN_RIGHT) return target - width;
  return target;
}

}  // namespace

uint64_t text_width(uint8_t font, const uint8_t* text, uint64_t length) {
  if (font != FONT_DEFAULT) return FONT_FIXED_WIDTH * length;
  uint64_t width = 0;
  for (uint64_t i = 0; i < length; ++i) {
    if (!character_printable(text[i])) return 0;
    width += character_width(font, text[i]);
  }
  return width;
}

// Texts longer than 255 characters are drawn whole: the character counter is 64 bits wide, so
// the loop ends at the text's end and the result equals text_width.
uint64_t text_draw_rows(uint8_t font, const uint8_t* text, uint64_t length, uint32_t color,
                        uint32_t* target, uint64_t scanline, uint8_t alignment,
                        uint64_t first_row) {
  uint64_t width = text_width(font, text, length);
  if (width == 0) return 0;
  uint32_t* pen = text_pen_start(target, width, alignment);
  uint64_t glyphs = font == FONT_DEFAULT ? FONT_CHARACTER_COUNT : 0;
  glyph_rows rows = glyph_rows_make(first_row, scanline);
  uint64_t source = color_source_spread(color);
  for (uint64_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    // A fixed-font character without a glyph stays blank; the pen still advances by 8.
    if (character_printable(c)) glyph_draw(glyphs + c - FONT_FIRST_CHARACTER, rows, source, pen);
    pen += character_width(font, c);
  }
  return width;
}

uint64_t text_draw(uint8_t font, const uint8_t* text, uint64_t length, uint32_t color,
                   uint32_t* target, uint64_t scanline, uint8_t alignment) {
  return text_draw_rows(font, text, length, color, target, scanline, alignment, 0);
}

uint64_t text_draw_number(uint8_t font, uint64_t value, uint8_t radix, uint32_t color,
                          uint32_t* target, uint64_t scanline, uint8_t alignment) {
  constexpr uint64_t capacity = 64;  // 64 binary digits of the largest value
  if (radix < 2 || radix > 36) return 0;
  uint8_t digits[capacity];
  uint64_t start = capacity;
  do {
    uint64_t digit = value % radix;
    digits[--start] = static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    value /= radix;
  } while (value != 0);
  return text_draw(font, digits + start, capacity - start, color, target, scanline, alignment);
}

}  // namespace tessera
