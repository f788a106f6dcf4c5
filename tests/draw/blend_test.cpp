#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "draw/blend.h"
#include "draw/blend_x86.h"

using namespace tessera;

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

// The 64-bit lanes give color_blend's bits for every alpha, on seeded random pixels.
TEST(Blend, SpreadLanesMatchColorBlend) {
  std::mt19937 random(2052);
  for (uint32_t alpha = 0; alpha < 256; alpha++) {
    for (int i = 0; i < 4000; i++) {
      uint32_t d = random(), color = random();
      if (i == 0) d = 0xFFFFFFFF, color = 0xFFFFFFFF;
      if (i == 1) d = 0, color = 0;
      ASSERT_EQ(color_blend_spread(d, color_source_spread(color), alpha),
                color_blend(d, alpha << 24 | (color & 0x00FFFFFF)))
          << std::hex << d << " under " << color << " at alpha " << alpha;
    }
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

// Every span kind this machine can run, the portable one included.
std::vector<blend_span_kind> kinds_usable() {
  std::vector<blend_span_kind> usable;
  for (uint64_t i = 0; i < blend_span_kind_count; i++)
    if (blend_span_kinds[i].usable()) usable.push_back(blend_span_kinds[i]);
  return usable;
}

// Every length from 0 to 70 at every offset in a row: exactly the span's pixels take the colour,
// alpha included, and not one around them changes.
TEST(FillSpan, FillsEveryLengthAtEveryOffsetAndNothingElse) {
  for (uint64_t count = 0; count <= 70; count++) {
    for (uint64_t offset = 0; offset < 4; offset++) {
      std::vector<uint32_t> row(80, 0x5A5A5A5A);
      fill_span(row.data() + 2 + offset, count, 0x80C0FFEE);
      for (uint64_t i = 0; i < row.size(); i++) {
        bool inside = i >= 2 + offset && i < 2 + offset + count;
        ASSERT_EQ(row[i], inside ? 0x80C0FFEEu : 0x5A5A5A5Au)
            << count << " pixels at " << offset << ", pixel " << i;
      }
    }
  }
}

// Spans on both sides of the streaming threshold, at every byte offset of the destination: the
// pixels arrive, and not a byte around them changes.
TEST(CopySpanStreaming, CopiesEveryLengthAtEveryOffsetAndNothingElse) {
  std::mt19937 random(2054);
  std::vector<uint32_t> source(600);
  for (uint32_t& pixel : source) pixel = random();
  for (uint64_t count : {0u, 1u, 3u, 4u, 5u, 17u, 511u, 512u, 513u, 515u, 599u}) {
    for (uint64_t offset = 0; offset < 16; offset++) {
      std::vector<uint8_t> target(600 * 4 + 64, 0xA5);
      copy_span_streaming(target.data() + 16 + offset, source.data(), count);
      copy_spans_streaming_end();
      std::vector<uint8_t> expected(600 * 4 + 64, 0xA5);
      std::memcpy(expected.data() + 16 + offset, source.data(), count * 4);
      ASSERT_EQ(target, expected) << count << " pixels at offset " << offset;
    }
  }
}

TEST(BlendSpan, TheTableEndsWithThePortableSpan) {
  ASSERT_GE(blend_span_kind_count, 1u);
  EXPECT_STREQ(blend_span_kinds[blend_span_kind_count - 1].name, "portable");
#if defined(__x86_64__)
  EXPECT_GE(kinds_usable().size(), 2u) << "every x86-64 processor runs the SSE2 span";
#endif
}

// Every (alpha, source channel, destination channel) triple in every channel: one span per
// alpha and source value, over the 256 destination values. The channels differ from one another
// (xor patterns), so a span that mixes up channels cannot pass.
TEST(BlendSpan, EveryTripleGivesTheBitsOfColorBlend) {
  const std::vector<blend_span_kind> kinds = kinds_usable();
  std::vector<uint32_t> under(256), source(256), expected(256), actual(256);
  for (uint32_t d = 0; d < 256; d++)
    under[d] = d << 24 | (d ^ 0x33) << 16 | (d ^ 0xCC) << 8 | (d ^ 0x0F);
  for (uint32_t a = 0; a < 256; a++) {
    for (uint32_t c = 0; c < 256; c++) {
      uint32_t s = a << 24 | c << 16 | (c ^ 0x5A) << 8 | (c ^ 0xA5);
      source.assign(256, s);
      for (uint32_t d = 0; d < 256; d++) expected[d] = color_compose(under[d], s);
      for (const blend_span_kind& kind : kinds) {
        actual = under;
        kind.span(actual.data(), source.data(), 256);
        ASSERT_EQ(actual, expected) << kind.name << " with source " << std::hex << s;
      }
    }
  }
}

// Pixels in runs of one kind, as windows, cursors and shadows have them.
uint32_t random_pixel(std::mt19937& random, uint32_t kind) {
  uint32_t colour = random() & 0x00FFFFFF;
  if (kind == 0) return colour;
  if (kind == 1) return 0xFF000000 | colour;
  return uint32_t(1 + random() % 254) << 24 | colour;
}

std::vector<uint32_t> random_pixels(std::mt19937& random, uint64_t count) {
  std::vector<uint32_t> pixels;
  while (pixels.size() < count) {
    uint32_t kind = random() % 4;  // 3: a run of random alphas
    uint64_t run = 1 + random() % 24;
    for (uint64_t i = 0; i < run; i++)
      pixels.push_back(random_pixel(random, kind == 3 ? random() % 3 : kind));
  }
  pixels.resize(count);
  return pixels;
}

// Lengths 0 to 70 at every offset of source and destination within a 64-byte line; the pixels
// around the span must stay as they were.
TEST(BlendSpan, RandomSpansMatchThePortableSpan) {
  constexpr uint64_t ROOM = 70 + 16 + 16;
  const blend_span_kind& portable = blend_span_kinds[blend_span_kind_count - 1];
  std::mt19937 random(7919);
  for (const blend_span_kind& kind : kinds_usable()) {
    SCOPED_TRACE(kind.name);
    for (uint64_t length = 0; length <= 70; length++) {
      for (uint64_t offset = 0; offset < 16 * 16; offset++) {
        uint64_t from = offset % 16, to = offset / 16;
        alignas(64) uint32_t source[ROOM], expected[ROOM], actual[ROOM];
        std::vector<uint32_t> s = random_pixels(random, ROOM), d = random_pixels(random, ROOM);
        std::copy(s.begin(), s.end(), source);
        std::copy(d.begin(), d.end(), expected);
        std::copy(d.begin(), d.end(), actual);
        portable.span(expected + to, source + from, length);
        kind.span(actual + to, source + from, length);
        ASSERT_TRUE(std::equal(expected, expected + ROOM, actual))
            << "length " << length << ", source at " << from << ", destination at " << to;
      }
    }
  }
}

#if BLEND_X86
struct avx2_case {
  uint32_t leaf1_ecx, leaf7_ebx;
  uint64_t xcr0;
  bool usable;
};

// AVX2 needs the processor's AVX and AVX2 and a kernel that saves the AVX state.
TEST(BlendSpan, Avx2OnlyWhenTheKernelSavesItsRegisters) {
  constexpr uint32_t OSXSAVE = 1u << 27, AVX = 1u << 28, AVX2 = 1u << 5;
  const avx2_case cases[] = {
      {OSXSAVE | AVX, AVX2, 0x7, true},  {OSXSAVE | AVX, AVX2, 0xE7, true},
      {OSXSAVE | AVX, AVX2, 0x3, false},  // the kernel did not enable AVX
      {AVX, AVX2, 0x7, false},            // nor XSAVE
      {OSXSAVE | AVX, 0, 0x7, false},    {OSXSAVE, AVX2, 0x7, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cpu_avx2_usable(c.leaf1_ecx, c.leaf7_ebx, c.xcr0), c.usable)
        << std::hex << c.leaf1_ecx << " " << c.leaf7_ebx << " " << c.xcr0;
  }
}
#endif

}  // namespace
