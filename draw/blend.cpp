// The composition span: the only place where a surface's pixels are painted over another's. The
// portable span lives here with the table of spans; the vector spans live in blend_x86.cpp.
#include "draw/blend.h"

#include "draw/blend_x86.h"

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
