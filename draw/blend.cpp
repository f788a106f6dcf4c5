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

// Four pixels at a time, the last four ending at the span's end and overlapping those before:
// a short span (a run of a TGA file, a glyph-sized box) takes no loop.
void fill_span(uint32_t* destination, uint64_t count, uint32_t color) {
  const uint32_t four[4] = {color, color, color, color};
  if (count < 4) {
    for (uint64_t i = 0; i < count; i++) destination[i] = color;
    return;
  }
  for (uint64_t i = 0; i + 4 < count; i += 4) __builtin_memcpy(destination + i, four, sizeof four);
  __builtin_memcpy(destination + count - 4, four, sizeof four);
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
