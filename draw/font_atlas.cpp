// Transitional: the generated glyphs replace this file (tools/font_atlas).
#include "draw/text.h"

// Pen advances in pixels, indexed by character minus FONT_FIRST_CHARACTER; measuring and drawing
// both read them, so a text's aligned start matches its drawn width.
const uint8_t font_widths[FONT_CHARACTER_COUNT] = {
    4, 4,  5, 9, 8, 11, 9,  3,  5,  5,  6, 9,  3,  4, 4, 6,  8,  8, 8, 8, 8, 8,  8,  8,
    8, 8,  4, 3, 8, 8,  8,  7,  13, 10, 9, 10, 10, 9, 8, 10, 11, 4, 8, 9, 8, 13, 11, 10,
    9, 10, 9, 9, 9, 10, 10, 13, 9,  9,  9, 4,  6,  4, 6, 7,  5,  8, 8, 8, 8, 8,  5,  8,
    8, 4,  4, 8, 4, 13, 8,  9,  8,  9,  5, 8,  5,  8, 7, 11, 7,  7, 7, 5, 4, 5,  10};

// The empty initialiser zeroes every byte; glyph_draw takes its coverage from font_ink, not from
// here.
const uint8_t font_atlas[FONT_ATLAS_ROWS * FONT_ATLAS_STRIDE] = {};
