#include <gtest/gtest.h>

#include <random>

#include "draw/blend.h"

namespace {

struct blend_case {
  uint32_t destination, source, result;
};

TEST(Blend, WorkedValues) {
  const blend_case cases[] = {
      {0xFF000000, 0x80FFFFFF, 0xFE7F7F7F}, {0x00000000, 0x80FF0000, 0x807F0000},
      {0xFF282828, 0x40000000, 0xFE1D1D1D}, {0x12345678, 0xFF102030, 0xFF0F1F2F},
      {0xFF204060, 0x00FFFFFF, 0xFE1F3F5F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_blend(c.destination, c.source), c.result)
        << std::hex << c.destination << " under " << c.source;
  }
}

TEST(Blend, CoverageOfTextColours) {
  EXPECT_EQ(color_blend_coverage(0xFF123456, 0xFFF0F0F0, 255), 0xFFEFEFEFu);
  EXPECT_EQ(color_blend_coverage(0xFF123456, 0x00F0F0F0, 255), 0xFFEFEFEFu);
  EXPECT_EQ(color_blend_coverage(0xFF000000, 0xFFFFFFFF, 255), 0xFFFEFEFEu);
  EXPECT_EQ(color_blend_coverage(0xFF282828, 0xFFF0F0F0, 128), 0xFE8B8B8Bu);
  EXPECT_EQ(color_blend_coverage(0xFF282828, 0xFFF0F0F0, 0), 0xFF282828u);
}

// The two-lane arithmetic against the per-channel formula, on seeded random pixels.
TEST(Blend, MatchesPerChannelFormula) {
  std::mt19937 random(2051);
  for (int i = 0; i < 200000; i++) {
    uint32_t d = random(), s = random();
    uint32_t a = s >> 24, b = 255 - a;
    uint32_t expected = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      uint32_t cs = (s >> shift) & 0xFF, cd = (d >> shift) & 0xFF;
      expected |= ((cs * a + cd * b) >> 8) << shift;
    }
    expected |= (a + ((b * (d >> 24)) >> 8)) << 24;
    ASSERT_EQ(color_blend(d, s), expected) << std::hex << d << " " << s;
  }
}

TEST(Blend, SpanThresholds) {
  uint32_t destination[4] = {0xFF204060, 0xFF204060, 0xFF204060, 0xFF000000};
  const uint32_t source[4] = {0xFF102030, 0x00FFFFFF, 0x80FFFFFF, 0x80FFFFFF};
  blend_span(destination, source, 4);
  EXPECT_EQ(destination[0], 0xFF102030u);  // opaque: copied exactly
  EXPECT_EQ(destination[1], 0xFF204060u);  // transparent: left alone
  EXPECT_EQ(destination[2], color_blend(0xFF204060, 0x80FFFFFF));
  EXPECT_EQ(destination[3], 0xFE7F7F7Fu);
}

}  // namespace
