// The composition span: the only place where a surface's pixels are painted over another's.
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
