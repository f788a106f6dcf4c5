// The pixel format (0xAARRGGBB, straight alpha), the one blending rule of the system and the one
// solid fill. Every per-pixel loop that paints one surface over another, or fills a surface with
// one colour, goes through the span functions here.
#pragma once

#include <cstdint>

namespace tessera {

// Paints source over destination weighted by the source's alpha: two channels per multiply, no
// division. The weights add up to 255 and the sum is divided by 256, so an opaque source comes
// out one lower per non-zero channel; composition therefore copies alpha 255 and skips alpha 0.
constexpr uint32_t color_blend(uint32_t destination, uint32_t source) {
  uint32_t a = source >> 24;
  uint32_t b = a ^ 0xFF;
  uint32_t red_blue =
      (((source & 0x00FF00FF) * a + (destination & 0x00FF00FF) * b) >> 8) & 0x00FF00FF;
  uint32_t green_alpha =
      ((((source >> 8) & 0xFF) | 0x01000000) * a + ((destination >> 8) & 0x00FF00FF) * b) &
      0xFF00FF00;
  return red_blue | green_alpha;
}

// color_blend in 64-bit lanes for painting one colour at many alphas (text): the colour is
// spread once by color_source_spread into four 16-bit lanes (blue, red, green, and alpha as
// 256), and each pixel then takes two multiplies instead of four, with the same bits.
constexpr uint64_t color_spread(uint32_t pixel) {  // 0xAARRGGBB -> 0x00AA00GG00RR00BB
  return (pixel & 0x00FF00FF) | uint64_t(pixel & 0xFF00FF00) << 24;
}
constexpr uint64_t color_source_spread(uint32_t color) {
  return color_spread(color & 0x00FFFFFF) | uint64_t(0x100) << 48;
}
constexpr uint32_t color_blend_spread(uint32_t destination, uint64_t source, uint32_t alpha) {
  uint64_t lanes =
      ((source * alpha + color_spread(destination) * (alpha ^ 0xFF)) >> 8) & 0x00FF00FF00FF00FF;
  return uint32_t(lanes | lanes >> 24);
}

// Composition of one pixel: alpha 255 is copied, alpha 0 leaves the destination, anything else
// blends.
constexpr uint32_t color_compose(uint32_t destination, uint32_t source) {
  uint32_t a = source >> 24;
  return a == 0xFF ? source : a == 0 ? destination : color_blend(destination, source);
}

// Composition of one span: alpha 255 is copied, alpha 0 skipped, anything else blended. It runs
// the span that blend_span_select chose (the portable one until then).
void blend_span(uint32_t* destination, const uint32_t* source, uint64_t count);

using blend_span_function = void (*)(uint32_t* destination, const uint32_t* source, uint64_t count);

// One way to compose a span, and whether this processor and its kernel can run it. Every kind
// gives exactly the bits of the portable span.
struct blend_span_kind {
  const char* name;
  blend_span_function span;
  bool (*usable)();
};

// Best first; the last, "portable", is plain C++ and always usable. A core built without vector
// registers (-mgeneral-regs-only) has only that one.
extern const blend_span_kind blend_span_kinds[];
extern const uint64_t blend_span_kind_count;

// Once at start-up: blend_span runs the first usable kind of the table from then on.
void blend_span_select();

// Stores color into count pixels, alpha included (nothing is blended).
void fill_span(uint32_t* destination, uint64_t count, uint32_t color);

// Copies count pixels to memory that the core writes and does not read back (the framebuffer).
// Long spans go around the caches where the processor can (SSE2's streaming stores), so the copy
// neither reads the destination in first nor evicts the pixels composition works on. Any
// alignment. The stores may stay out of order with later ones until copy_spans_streaming_end.
void copy_span_streaming(void* destination, const uint32_t* source, uint64_t count);
// Completes every streaming copy so far: their stores come before any store after this.
void copy_spans_streaming_end();

// A rectangle of a surface in pixels, already inside it: the fill does not clip.
struct fill_area {
  uint64_t x;
  uint64_t y;
  uint64_t width;
  uint64_t height;
};

// Stores color into the area of a surface whose rows lie stride pixels apart, one span per row.
void fill_rectangle(uint32_t* pixels, uint64_t stride, const fill_area& area, uint32_t color);

}  // namespace tessera
