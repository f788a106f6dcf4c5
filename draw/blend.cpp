// The composition span and the solid fill: the only places where a surface's pixels are painted
// over another's or filled with one colour.
#include "draw/blend.h"

void blend_span(uint32_t* destination, const uint32_t* source, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) {
    uint32_t s = source[i];
    uint32_t a = s >> 24;
    if (a == 0xFF) {
      destination[i] = s;
    } else if (a != 0) {
      destination[i] = color_blend(destination[i], s);
    }
  }
}

void fill_span(uint32_t* destination, uint64_t count, uint32_t color) {
  for (uint64_t i = 0; i < count; i++) destination[i] = color;
}

void fill_rectangle(uint32_t* pixels, uint64_t stride, const fill_area& area, uint32_t color) {
  uint32_t* row = pixels + area.y * stride + area.x;
  for (uint64_t y = 0; y < area.height; y++, row += stride) fill_span(row, area.width, color);
}
