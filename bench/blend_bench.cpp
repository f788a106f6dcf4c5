// The composition span (blend_span) over a row and over a whole screen of opaque, transparent,
// translucent and mixed pixels, next to its peers on the same pixels: memcpy, which an opaque
// span cannot beat, and pixman's OVER on a8r8g8b8. pixman wants premultiplied pixels, so it gets
// a premultiplied copy of the source: the figures compare speed, not results.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "draw/blend.h"

using namespace tessera;

namespace {

constexpr uint32_t SPAN_ROW_PIXELS = 1920;  // one row of a 1920 x 1080 screen
constexpr uint32_t SPAN_SEED = 20261216;

// A row kind: the source pixel for a random colour (0x00RRGGBB) and a random byte.
using pixel_maker = uint32_t (*)(uint32_t rgb, uint8_t random);

uint32_t pixel_opaque(uint32_t rgb, uint8_t) {
  return 0xFF000000u | rgb;
}
uint32_t pixel_transparent(uint32_t rgb, uint8_t) {
  return rgb;
}
// Alpha 1 to 254: every pixel takes the blend.
uint32_t pixel_translucent(uint32_t rgb, uint8_t random) {
  return uint32_t(1 + random % 254) << 24 | rgb;
}
// A third each of transparent, opaque and translucent, in random order: the worst case for the
// branch predictor, as on the anti-aliased edges of a cursor or a rounded shadow.
uint32_t pixel_mixed(uint32_t rgb, uint8_t random) {
  constexpr pixel_maker THIRDS[] = {pixel_transparent, pixel_opaque, pixel_translucent};
  return THIRDS[random % 3](rgb, uint8_t(random / 3));
}

// A screen-sized source of the kind and a destination of opaque random pixels, one row after
// another with stride SPAN_ROW_PIXELS, as a window's buffer and the double buffer are laid out.
struct span_pixels {
  std::vector<uint32_t> source;
  std::vector<uint32_t> destination;
};

span_pixels span_pixels_make(pixel_maker make, uint64_t rows) {
  std::mt19937 random(SPAN_SEED);
  span_pixels p;
  for (uint64_t i = 0; i < rows * SPAN_ROW_PIXELS; i++) {
    uint32_t value = uint32_t(random());
    p.source.push_back(make(value & 0x00FFFFFF, uint8_t(value >> 24)));
    p.destination.push_back(0xFF000000u | uint32_t(random()));
  }
  return p;
}

uint32_t premultiply(uint32_t pixel) {
  uint32_t a = pixel >> 24;
  uint32_t result = a << 24;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    result |= ((((pixel >> shift) & 0xFF) * a + 127) / 255) << shift;
  }
  return result;
}

// Pixels and bytes of source read per iteration; the rows are the benchmark's argument.
void span_counters(benchmark::State& state, uint64_t rows) {
  uint64_t pixels = uint64_t(state.iterations()) * rows * SPAN_ROW_PIXELS;
  state.SetItemsProcessed(int64_t(pixels));
  state.SetBytesProcessed(int64_t(pixels * 4));
}

// Row by row, as composition paints a piece, with the span start-up chooses.
void span_blend(benchmark::State& state, pixel_maker make) {
  blend_span_select();
  uint64_t rows = uint64_t(state.range(0));
  span_pixels p = span_pixels_make(make, rows);
  for (auto _ : state) {
    for (uint64_t row = 0; row < rows; row++) {
      uint64_t start = row * SPAN_ROW_PIXELS;
      blend_span(p.destination.data() + start, p.source.data() + start, SPAN_ROW_PIXELS);
    }
    benchmark::ClobberMemory();
  }
  span_counters(state, rows);
}

// Row by row, as the framebuffer flush copies.
void span_memcpy(benchmark::State& state) {
  uint64_t rows = uint64_t(state.range(0));
  span_pixels p = span_pixels_make(pixel_opaque, rows);
  for (auto _ : state) {
    for (uint64_t row = 0; row < rows; row++) {
      uint64_t start = row * SPAN_ROW_PIXELS;
      std::memcpy(p.destination.data() + start, p.source.data() + start, SPAN_ROW_PIXELS * 4);
    }
    benchmark::ClobberMemory();
  }
  span_counters(state, rows);
}

pixman_image_t* pixman_image_of(std::vector<uint32_t>& pixels, uint64_t rows) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, int(SPAN_ROW_PIXELS), int(rows), pixels.data(),
                                  int(SPAN_ROW_PIXELS * 4));
}

// One composite of the whole rectangle: pixman walks the rows itself.
void span_pixman_over(benchmark::State& state, pixel_maker make) {
  uint64_t rows = uint64_t(state.range(0));
  span_pixels p = span_pixels_make(make, rows);
  for (uint32_t& pixel : p.source) pixel = premultiply(pixel);
  pixman_image_t* source = pixman_image_of(p.source, rows);
  pixman_image_t* destination = pixman_image_of(p.destination, rows);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, destination, 0, 0, 0, 0, 0, 0,
                             int(SPAN_ROW_PIXELS), int(rows));
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(destination);
  span_counters(state, rows);
}

// A row (in the first-level cache) and a whole 1920 x 1080 screen (8 MB read, 8 MB written).
void span_sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("rows")->Arg(1)->Arg(1080);
}

}  // namespace

BENCHMARK_CAPTURE(span_blend, opaque, pixel_opaque)->Apply(span_sizes);
BENCHMARK(span_memcpy)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_pixman_over, opaque, pixel_opaque)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_blend, transparent, pixel_transparent)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_pixman_over, transparent, pixel_transparent)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_blend, translucent, pixel_translucent)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_pixman_over, translucent, pixel_translucent)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_blend, mixed, pixel_mixed)->Apply(span_sizes);
BENCHMARK_CAPTURE(span_pixman_over, mixed, pixel_mixed)->Apply(span_sizes);
