// The end of every iteration: dirty zones are split into one piece per visible object, the
// pieces are blended bottom up into the double buffer, and the double buffer goes to the
// framebuffer when it changed. Start reading at zone_fill.
#include "compositor/compose.h"

#include "compositor/rectangle.h"
#include "compositor/zone.h"
#include "core/object/object.h"
#include "core/system.h"
#include "draw/blend.h"
#include "kernel/kernel_interface.h"

uint32_t* double_buffer;
uint16_t screen_flags;
uint64_t framebuffer_flush_count;

void compose_reset(uint32_t* buffer) {
  double_buffer = buffer;
  screen_flags = 0;
  framebuffer_flush_count = 0;
}

// Each dirty zone is painted once per visible object that covers it: no occlusion test, so an
// object wholly under an opaque one is still painted. The pieces are appended in stacking order
// and reached by this same walk, which passes over them because they carry an object.
void zone_fill() {
  for (uint64_t i = 0; i < zone_count; i++) {
    if (zone_list[i].object) continue;
    rectangle dirty = rectangle_of(zone_list[i]);
    for (uint64_t k = 0; k < object_list_size(); k++) {
      object* o = object_list_at(k);
      if (!o || !(object_flags(o) & OBJECT_FLAG_VISIBLE)) continue;
      rectangle area = rectangle_of(o);
      if (!rectangle_overlap(area, dirty)) continue;
      rectangle piece = rectangle_intersect(dirty, area);
      zone_insert(int16_t(piece.left), int16_t(piece.top), uint16_t(piece.right - piece.left),
                  uint16_t(piece.bottom - piece.top), o);
    }
  }
}

namespace {

// The piece is cut to the object once more, so that its pixels are never read outside their
// buffer; an object without pixels (its allocation failed) paints nothing.
void piece_paint(const zone& z) {
  object* o = z.object;
  if (!double_buffer || !o->base_address) return;
  rectangle r = rectangle_intersect(rectangle_of(z), rectangle_of(o));
  uint64_t width = uint64_t(r.right - r.left);
  for (int32_t row = r.top; row < r.bottom; row++) {
    const uint32_t* source = o->base_address + uint64_t(row - o->y) * o->width + (r.left - o->x);
    blend_span(double_buffer + uint64_t(row) * screen_width + r.left, source, width);
  }
}

}  // namespace

void zone_compose() {
  for (uint64_t i = 0; i < zone_count; i++) {
    zone& z = zone_list[i];
    if (!z.object) continue;
    if (z.width && z.height) piece_paint(z);
    z = zone{};
    screen_flags |= SCREEN_FLAG_DIRTY;
  }
  zone_list_clear();
}

// Line by line with the framebuffer's own stride, so that a framebuffer with padded lines gets
// each line in its place; the double buffer's stride is W. A stride below W x 4 bytes would
// overlap the lines and is taken as W x 4.
void framebuffer_flush() {
  if (!(screen_flags & SCREEN_FLAG_DIRTY)) return;
  auto* framebuffer = reinterpret_cast<uint8_t*>(kernel_read(kernel->framebuffer_base_address));
  uint64_t line = uint64_t(screen_width) * 4;
  uint64_t stride = kernel_read(kernel->framebuffer_scanline_byte);
  if (stride < line) stride = line;
  if (framebuffer && double_buffer) {
    for (uint64_t row = 0; row < screen_height; row++)
      __builtin_memcpy(framebuffer + row * stride, double_buffer + row * screen_width, line);
  }
  screen_flags &= uint16_t(~SCREEN_FLAG_DIRTY);
  framebuffer_flush_count++;
}
