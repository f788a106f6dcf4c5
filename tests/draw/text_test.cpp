// Measuring and drawing texts: widths, placement by alignment, the coverage blend, characters
// without glyphs and texts longer than 255 characters.
#include <gtest/gtest.h>

#include <string>

#include "tessera.h"
#include "text_reference.h"

using namespace tessera;

namespace {

constexpr uint32_t BACKGROUND = 0xFF282828;
constexpr uint32_t INK = 0xFFF0F0F0;

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

uint64_t draw(canvas& target, uint8_t font, const std::string& text, uint64_t x, uint8_t alignment,
              uint32_t color = INK) {
  return text_draw(font, bytes(text), text.size(), color, target.at(x, 0), target.width, alignment);
}

TEST(TextWidth, SumsProportionalWidthsAndCountsEightPerFixedCharacter) {
  EXPECT_EQ(text_width(FONT_DEFAULT, bytes("Hi"), 2), 15u);
  EXPECT_EQ(text_width(FONT_FIXED, bytes("Hi"), 2), 16u);
  EXPECT_EQ(text_width(FONT_DEFAULT, bytes(""), 0), 0u);
  EXPECT_EQ(text_width(FONT_FIXED, bytes(""), 0), 0u);
  EXPECT_EQ(text_width(7, bytes("Hi"), 2), 16u);  // any other font measures as the fixed one
}

TEST(TextWidth, TableSumsToTheProportionalPartOfTheAtlas) {
  uint64_t sum = 0;
  for (uint8_t width : font_widths) sum += width;
  EXPECT_EQ(sum, 721u);
  EXPECT_EQ(reference_glyph_column(FONT_DEFAULT, ' '), 760u);
  EXPECT_EQ(reference_glyph_column(FONT_DEFAULT, 'A'), 986u);
  EXPECT_EQ(reference_glyph_column(FONT_DEFAULT, 'a'), 1264u);
  EXPECT_EQ(reference_glyph_column(FONT_DEFAULT, '~'), 1471u);
}

// Every printable character of both fonts, drawn alone, equals the atlas's glyph: the ink lists
// that drawing reads hold every pixel with coverage and nothing else.
TEST(TextDraw, EveryGlyphDrawsItsAtlasPixels) {
  for (uint8_t font : {FONT_FIXED, FONT_DEFAULT}) {
    for (int c = FONT_FIRST_CHARACTER; c <= FONT_LAST_CHARACTER; ++c) {
      std::string text(1, char(c));
      canvas drawn = canvas_make(20, 16, BACKGROUND);
      canvas expected = canvas_make(20, 16, BACKGROUND);
      draw(drawn, font, text, 2, TEXT_ALIGN_LEFT);
      reference_draw(expected, font, text, INK, 2, 0);
      EXPECT_EQ(drawn.pixels, expected.pixels) << "font " << int(font) << ", '" << text << "'";
    }
  }
}

struct placement_case {
  uint8_t font;
  const char* text;
  uint8_t alignment;
  uint64_t pen;  // where the text must start when anchored at column 100
  uint64_t width;
};

class TextPlacement : public testing::TestWithParam<placement_case> {};

// The whole canvas must equal the reference drawn at the expected pen: every glyph at its place,
// nothing anywhere else.
TEST_P(TextPlacement, DrawsAtThePenOfItsAlignment) {
  const placement_case& c = GetParam();
  canvas drawn = canvas_make(200, 16, BACKGROUND);
  canvas expected = canvas_make(200, 16, BACKGROUND);
  EXPECT_EQ(draw(drawn, c.font, c.text, 100, c.alignment), c.width);
  reference_draw(expected, c.font, c.text, INK, c.pen, 0);
  EXPECT_EQ(drawn.pixels, expected.pixels);
  EXPECT_NE(drawn.pixels, canvas_make(200, 16, BACKGROUND).pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, TextPlacement,
    testing::Values(placement_case{FONT_DEFAULT, "AB", TEXT_ALIGN_RIGHT, 81, 19},
                    placement_case{FONT_DEFAULT, "AB", TEXT_ALIGN_CENTER, 91, 19},
                    placement_case{FONT_DEFAULT, "AB", TEXT_ALIGN_LEFT, 100, 19},
                    placement_case{FONT_FIXED, "abc", TEXT_ALIGN_CENTER, 88, 24},
                    placement_case{FONT_FIXED, "abc", TEXT_ALIGN_RIGHT, 76, 24},
                    placement_case{FONT_FIXED, "abc", 9, 100, 24},  // unknown: left
                    placement_case{FONT_DEFAULT, "Hi", TEXT_ALIGN_CENTER, 93, 15}));

TEST(TextDraw, RightAlignedInkStaysLeftOfTheAnchor) {
  canvas drawn = canvas_make(200, 16, BACKGROUND);
  draw(drawn, FONT_DEFAULT, "AB", 100, TEXT_ALIGN_RIGHT);
  for (uint64_t y = 0; y < 16; ++y) {
    for (uint64_t x = 0; x < 200; ++x) {
      if (x >= 81 && x <= 99) continue;
      EXPECT_EQ(*drawn.at(x, y), BACKGROUND) << x << "," << y;
    }
  }
}

TEST(TextDraw, ProportionalTextWithoutGlyphDrawsNothing) {
  for (std::string text : {std::string("a\tb"), std::string("caf\xC3\xA9"), std::string("\x7F"),
                           std::string("ok\x1F")}) {
    canvas drawn = canvas_make(200, 16, BACKGROUND);
    EXPECT_EQ(draw(drawn, FONT_DEFAULT, text, 10, TEXT_ALIGN_LEFT), 0u);
    EXPECT_EQ(text_width(FONT_DEFAULT, bytes(text), text.size()), 0u);
    EXPECT_EQ(drawn.pixels, canvas_make(200, 16, BACKGROUND).pixels);
  }
}

TEST(TextDraw, EmptyTextDrawsNothing) {
  canvas drawn = canvas_make(50, 16, BACKGROUND);
  EXPECT_EQ(draw(drawn, FONT_DEFAULT, "", 10, TEXT_ALIGN_LEFT), 0u);
  EXPECT_EQ(draw(drawn, FONT_FIXED, "", 10, TEXT_ALIGN_LEFT), 0u);
  EXPECT_EQ(drawn.pixels, canvas_make(50, 16, BACKGROUND).pixels);
}

// A fixed-font character without a glyph is a blank cell: the pen still moves by 8.
TEST(TextDraw, FixedCharacterWithoutGlyphIsBlankAndAdvancesEight) {
  for (char blank : {'\t', '\x7F', '\xC8', '\xFF', '\0'}) {
    canvas drawn = canvas_make(64, 16, BACKGROUND);
    canvas expected = canvas_make(64, 16, BACKGROUND);
    EXPECT_EQ(draw(drawn, FONT_FIXED, std::string("a") + blank + "b", 4, TEXT_ALIGN_LEFT), 24u);
    reference_draw(expected, FONT_FIXED, "a", INK, 4, 0);
    reference_draw(expected, FONT_FIXED, "b", INK, 20, 0);
    EXPECT_EQ(drawn.pixels, expected.pixels) << int(uint8_t(blank));
  }
}

// The coverage is the alpha: full coverage blends (not copies) and the colour's own alpha byte
// plays no part.
TEST(TextDraw, BlendsEachPixelByItsCoverage) {
  uint64_t column = reference_glyph_column(FONT_FIXED, '|');
  uint64_t full = 0;
  while (full < 16 * 8 && font_atlas[(full / 8) * 1481 + column + full % 8] != 255) ++full;
  ASSERT_LT(full, 16u * 8) << "the bar has a fully inked pixel";
  for (uint32_t color : {0xFFF0F0F0u, 0x00F0F0F0u, 0x80F0F0F0u}) {
    canvas drawn = canvas_make(8, 16, 0xFF123456);
    draw(drawn, FONT_FIXED, "|", 0, TEXT_ALIGN_LEFT, color);
    EXPECT_EQ(*drawn.at(full % 8, full / 8), 0xFFEFEFEFu);
  }
  canvas white = canvas_make(8, 16, 0x00000000);
  draw(white, FONT_FIXED, "|", 0, TEXT_ALIGN_LEFT, 0xFFFFFFFF);
  EXPECT_EQ(*white.at(full % 8, full / 8), 0xFFFEFEFEu);
}

TEST(TextDraw, PartialCoverageIsBlendedWithTheCoverageAsAlpha) {
  canvas drawn = canvas_make(8, 16, BACKGROUND);
  draw(drawn, FONT_FIXED, "O", 0, TEXT_ALIGN_LEFT);
  uint64_t column = reference_glyph_column(FONT_FIXED, 'O');
  uint64_t partial = 0;
  for (uint64_t row = 0; row < 16; ++row) {
    for (uint64_t k = 0; k < 8; ++k) {
      uint8_t v = font_atlas[row * 1481 + column + k];
      if (v == 0 || v == 255) continue;
      ++partial;
      EXPECT_EQ(*drawn.at(k, row), color_blend(BACKGROUND, uint32_t(v) << 24 | 0xF0F0F0));
    }
  }
  EXPECT_GT(partial, 0u) << "the O is anti-aliased";
  EXPECT_EQ(color_blend(0xFF282828, 128u << 24 | 0xF0F0F0), 0xFE8B8B8Bu);
}

// Texts longer than 255 characters are drawn whole; the result agrees with text_width, and
// nothing past the text's last byte is read (the text sits in a buffer of its exact size).
TEST(TextDraw, LongTextIsDrawnWholeAndMeasuredAlike) {
  for (uint8_t font : {FONT_FIXED, FONT_DEFAULT}) {
    std::string text(300, 'x');
    text[299] = 'I';
    uint64_t width = text_width(font, bytes(text), text.size());
    EXPECT_EQ(width, font == FONT_FIXED ? 2400u : 299u * 7 + 4);
    canvas drawn = canvas_make(width + 8, 16, BACKGROUND);
    canvas expected = canvas_make(width + 8, 16, BACKGROUND);
    EXPECT_EQ(draw(drawn, font, text, 0, TEXT_ALIGN_LEFT), width);
    reference_draw(expected, font, text, INK, 0, 0);
    EXPECT_EQ(drawn.pixels, expected.pixels);
  }
}

TEST(TextDraw, RowsFromAGivenGlyphRowLandOnTheTargetRow) {
  canvas whole = canvas_make(40, 17, BACKGROUND);
  canvas cut = canvas_make(40, 16, BACKGROUND);
  text_draw(FONT_FIXED, bytes("(gH)"), 4, INK, whole.at(40, 0), 40, TEXT_ALIGN_RIGHT);
  EXPECT_EQ(
      text_draw_rows(FONT_FIXED, bytes("(gH)"), 4, INK, cut.at(40, 0), 40, TEXT_ALIGN_RIGHT, 1),
      32u);
  std::vector<uint32_t> lower(whole.pixels.begin() + 40, whole.pixels.begin() + 40 * 16);
  EXPECT_EQ(std::vector<uint32_t>(cut.pixels.begin(), cut.pixels.begin() + 40 * 15), lower);
  EXPECT_EQ(std::vector<uint32_t>(cut.pixels.begin() + 40 * 15, cut.pixels.end()),
            std::vector<uint32_t>(40, BACKGROUND));
}

}  // namespace
