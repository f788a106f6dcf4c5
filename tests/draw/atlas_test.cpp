// The generated glyphs keep the shared vertical layout: baseline under row 12, capitals and
// digits on rows 2 to 12, lower case from row 4 or 5, descenders to row 15, brackets from row 0
// or 1 to 15; every printable glyph but the space has ink.
#include <gtest/gtest.h>

#include <string>

#include "tessera.h"
#include "text_reference.h"

using namespace tessera;

namespace {

struct ink_rows {
  int first = -1;  // -1: no ink at all
  int last = -1;
};

ink_rows glyph_rows(uint8_t font, uint8_t c) {
  ink_rows rows;
  uint64_t column = reference_glyph_column(font, c);
  for (int row = 0; row < 16; ++row) {
    for (uint64_t k = 0; k < reference_glyph_width(font, c); ++k) {
      if (font_atlas[row * 1481 + column + k] == 0) continue;
      if (rows.first < 0) rows.first = row;
      rows.last = row;
    }
  }
  return rows;
}

struct layout_case {
  const char* characters;
  int first_min, first_max;  // the top ink row lies in this range
  int last_min, last_max;    // and the bottom ink row in this one
};

// DejaVu Sans draws its J with a descender, like the tail of Q; both are left out of the capitals.
const layout_case LAYOUT[] = {
    {"ABCDEFGHIKLMNOPRSTUVWXYZ", 2, 2, 12, 12},
    {"0123456789", 2, 2, 12, 12},
    {"acemnorsuvwxz", 4, 5, 12, 12},
    {"bdhkl", 1, 3, 12, 12},
    {"gpqy", 4, 5, 13, 15},
    {"j", 1, 5, 13, 15},
    {"()[]{}", 0, 1, 15, 15},
    {"Q", 2, 2, 13, 15},
    {"_", 13, 15, 13, 15},
};

TEST(FontAtlas, GlyphsFollowTheSharedVerticalLayout) {
  for (uint8_t font : {FONT_FIXED, FONT_DEFAULT}) {
    for (const layout_case& rule : LAYOUT) {
      for (const char* c = rule.characters; *c != 0; ++c) {
        ink_rows rows = glyph_rows(font, uint8_t(*c));
        SCOPED_TRACE(std::string("font ") + char('0' + font) + " character " + *c);
        EXPECT_GE(rows.first, rule.first_min);
        EXPECT_LE(rows.first, rule.first_max);
        EXPECT_GE(rows.last, rule.last_min);
        EXPECT_LE(rows.last, rule.last_max);
      }
    }
  }
}

TEST(FontAtlas, EveryPrintableGlyphButTheSpaceHasInk) {
  for (uint8_t font : {FONT_FIXED, FONT_DEFAULT}) {
    EXPECT_EQ(glyph_rows(font, ' ').first, -1);
    for (uint8_t c = 33; c <= 126; ++c) EXPECT_GE(glyph_rows(font, c).first, 0) << c;
  }
}

// The proportional glyphs fill the atlas exactly: the last ends in its last column.
TEST(FontAtlas, ProportionalGlyphsEndAtTheAtlasEdge) {
  EXPECT_EQ(reference_glyph_column(FONT_DEFAULT, '~') + font_widths[126 - 32], 1481u);
}

// The fixed glyphs keep a free column so that neighbours never touch.
TEST(FontAtlas, FixedGlyphsLeaveAColumnFree) {
  for (uint8_t c = 33; c <= 126; ++c) {
    uint64_t column = reference_glyph_column(FONT_FIXED, c);
    int inked = 0;
    for (uint64_t k = 0; k < 8; ++k) {
      for (uint64_t row = 0; row < 16; ++row) {
        if (font_atlas[row * 1481 + column + k] != 0) {
          ++inked;
          break;
        }
      }
    }
    EXPECT_LE(inked, 7) << c;
  }
}

// The desktop's build line is drawn without glyph row 0: it must be blank for its characters.
TEST(FontAtlas, BuildLineCharactersHaveABlankTopRow) {
  for (char c : std::string("build: v0.2051 x86_64, compiled Dec  8 2022 10:45:44")) {
    EXPECT_NE(glyph_rows(FONT_FIXED, uint8_t(c)).first, 0) << c;
  }
}

}  // namespace
