// The composition span and the solid fill: the only places where a surface's pixels are painted
// over another's or filled with one colour. The portable span lives here with the table of
// spans; the vector spans live in blend_x86.cpp.
#include "draw/blend.h"

#include "draw/blend_x86.h"

namespace tessera {

namespace {

void blend_span_portable(uint32_t* destination, const uint32_t* source, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) destination[i] = color_compose(destination[i], source[i]);
}

bool always() {
  return true;
}

blend_span_function blend_span_chosen = blend_span_portable;

}  // namespace

const blend_span_kind blend_span_kinds[] = {
#if BLEND_X86
    {"avx2", blend_span_avx2, cpu_runs_avx2},
    {"sse2", blend_span_sse2, always},
#endif
    {"portable", blend_span_portable, always},
};
const uint64_t blend_span_kind_count = sizeof(blend_span_kinds) / sizeof(blend_span_kinds[0]);

void blend_span_select() {
  for (const blend_span_kind& kind : blend_span_kinds) {
    if (kind.usable()) {
      blend_span_chosen = kind.span;
      return;
    }
  }
}

void blend_span(uint32_t* destination, const uint32_t* source, uint64_t count) {
  blend_span_chosen(destination, source, count);
}

namespace {

void pairs_store(uint32_t* destination, uint64_t pair, uint64_t pairs) {
  for (uint64_t i = 0; i < pairs; i++) __builtin_memcpy(destination + 2 * i, &pair, sizeof pair);
}

}  // namespace

// Pixel pairs from both ends, the middle ones overlapping: a short span (a TGA run, mostly two
// to eight pixels) takes one branch for its size class instead of one per pixel; a long one goes
// eight pixels at a time, the last eight ending at its end.
void fill_span(uint32_t* destination, uint64_t count, uint32_t color) {
  uint64_t pair = color * 0x100000001ull;
  if (count < 2) {
    if (count == 1) destination[0] = color;
  } else if (count <= 4) {
    pairs_store(destination, pair, 1);
    pairs_store(destination + count - 2, pair, 1);
  } else if (count <= 8) {
    pairs_store(destination, pair, 2);
    pairs_store(destination + count - 4, pair, 2);
  } else {
    for (uint64_t i = 0; i + 8 < count; i += 8) pairs_store(destination + i, pair, 4);
    pairs_store(destination + count - 8, pair, 4);
  }
}

void copy_span_streaming(void* destination, const uint32_t* source, uint64_t count) {
#if BLEND_X86
  copy_span_streaming_sse2(destination, source, count);
#else
  __builtin_memcpy(destination, source, count * 4);
#endif
}

void copy_spans_streaming_end() {
#if BLEND_X86
  copy_spans_streaming_end_sse2();
#endif
}

void fill_rectangle(uint32_t* pixels, uint64_t stride, const fill_area& area, uint32_t color) {
  uint32_t* row = pixels + area.y * stride + area.x;
  for (uint64_t y = 0; y < area.height; y++, row += stride) fill_span(row, area.width, color);
}

}  // namespace tessera
