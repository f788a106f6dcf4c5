// The end of every iteration: dirty zones are split into one piece per visible object, the
// pieces are blended bottom up into the double buffer, and the rows they painted go to the
// framebuffer. Start reading at zone_fill.
#include "compositor/compose.h"

#include "compositor/rectangle.h"
#include "compositor/zone.h"
#include "core/object/object.h"
#include "core/system.h"
#include "draw/blend.h"
#include "kernel/kernel_interface.h"

namespace tessera {

uint32_t* double_buffer;
painted_row* painted_rows;
uint16_t screen_flags;
uint64_t framebuffer_flush_count;
flushed_area framebuffer_flushed;

namespace {

painted_row painted_row_store[PAINTED_ROWS_CAPACITY];

}  // namespace

void compose_reset(uint32_t* buffer) {
  double_buffer = buffer;
  painted_rows = screen_height <= PAINTED_ROWS_CAPACITY ? painted_row_store : nullptr;
  screen_flags = 0;
  framebuffer_flush_count = 0;
  framebuffer_flushed = {};
  if (!painted_rows) return;
  for (uint64_t row = 0; row < screen_height; row++) painted_rows[row] = {0, screen_width};
}

// One merged dirty zone and a piece for every record of the arena always fit the list.
static_assert(ZONE_LIST_CAPACITY > 1 + OBJECT_ARENA_CAPACITY);

namespace {

// One piece per visible object over each dirty zone, appended in stacking order; false when a
// piece found the list full.
bool fill_pieces() {
  uint64_t dirty_end = zone_count;
  for (uint64_t i = 0; i < dirty_end; i++) {
    if (zone_list[i].object) continue;
    rectangle dirty = rectangle_of(zone_list[i]);
    for (uint64_t k = 0; k < object_list_size(); k++) {
      object* o = object_list_at(k);
      if (!o || !(object_flags(o) & OBJECT_FLAG_VISIBLE)) continue;
      rectangle area = rectangle_of(o);
      if (!rectangle_overlap(area, dirty)) continue;
      if (zone_count >= ZONE_LIST_CAPACITY) return false;
      rectangle piece = rectangle_intersect(dirty, area);
      zone_insert(int16_t(piece.left), int16_t(piece.top), uint16_t(piece.right - piece.left),
                  uint16_t(piece.bottom - piece.top), o);
    }
  }
  return true;
}

}  // namespace

// Each dirty zone is painted once per visible object that covers it: no occlusion test, so an
// object wholly under an opaque one is still painted. When the pieces do not all fit the list,
// none of them is kept: the dirty area is merged into one zone and painted whole, bottom up, so
// that no area is lost and no lower window is ever painted over a higher one.
void zone_fill() {
  uint64_t before = zone_count;
  if (fill_pieces()) return;
  zone_list_cut(before);
  zone_merge();
  fill_pieces();
}

namespace {

// Widens each row's painted columns to take in left .. right - 1.
void rows_painted(int32_t top, int32_t bottom, uint16_t left, uint16_t right) {
  if (!painted_rows) return;
  for (int32_t row = top; row < bottom; row++) {
    painted_row& p = painted_rows[row];
    if (p.right == 0) {
      p = {left, right};
    } else {
      if (left < p.left) p.left = left;
      if (right > p.right) p.right = right;
    }
  }
}

// Pieces are painted in bands of up to COMPOSE_BAND_PIECES consecutive pieces: row by row, each
// row by every piece of the band that covers it, in list order. Every pixel still sees its
// pieces in list order, and a row of the double buffer stays in the first-level cache while the
// pieces stacked on it (the wallpaper, a translucent window, the cursor) are blended.
constexpr uint64_t COMPOSE_BAND_PIECES = 16;

struct band_piece {
  rectangle area;  // on the screen and on the object, never empty
  const object* owner;
};

struct band {
  band_piece pieces[COMPOSE_BAND_PIECES];
  uint64_t count;
  int32_t top;
  int32_t bottom;
};

void band_paint(band& b) {
  for (int32_t row = b.top; row < b.bottom; row++) {
    uint32_t* line = double_buffer + uint64_t(row) * screen_width;
    for (uint64_t i = 0; i < b.count; i++) {
      const rectangle& r = b.pieces[i].area;
      if (row < r.top || row >= r.bottom) continue;
      const object* o = b.pieces[i].owner;
      const uint32_t* source = o->base_address + uint64_t(row - o->y) * o->width + (r.left - o->x);
      blend_span(line + r.left, source, uint64_t(r.right - r.left));
    }
  }
  b = band{{}, 0, INT32_MAX, INT32_MIN};
}

// The piece is cut to the object once more, so that its pixels are never read outside their
// buffer; an object without pixels (its allocation failed) paints nothing. Pieces lie on the
// screen (zone_insert clips them), so their rows and columns fit the painted rows.
void band_add(band& b, const zone& z) {
  const object* o = z.object;
  if (!double_buffer || !o->base_address) return;
  rectangle r = rectangle_intersect(rectangle_of(z), rectangle_of(o));
  if (r.right <= r.left || r.bottom <= r.top) return;
  b.pieces[b.count++] = {r, o};
  b.top = rectangle_min(b.top, r.top);
  b.bottom = rectangle_max(b.bottom, r.bottom);
  rows_painted(r.top, r.bottom, uint16_t(r.left), uint16_t(r.right));
  if (b.count == COMPOSE_BAND_PIECES) band_paint(b);
}

// The columns of a row to copy, now counted as flushed: those painted, or the whole row when
// there are no painted rows.
painted_row row_to_flush(uint64_t row) {
  if (!painted_rows) return {0, screen_width};
  painted_row p = painted_rows[row];
  painted_rows[row] = {0, 0};
  return p;
}

void flushed_widen(uint64_t row, const painted_row& p) {
  flushed_area& a = framebuffer_flushed;
  if (a.right == 0) {
    a = {p.left, uint16_t(row), p.right, uint16_t(row + 1)};
    return;
  }
  if (p.left < a.left) a.left = p.left;
  if (p.right > a.right) a.right = p.right;
  if (row < a.top) a.top = uint16_t(row);
  if (row + 1 > a.bottom) a.bottom = uint16_t(row + 1);
}

}  // namespace

void zone_compose() {
  band b{{}, 0, INT32_MAX, INT32_MIN};
  for (uint64_t i = 0; i < zone_count; i++) {
    zone& z = zone_list[i];
    if (!z.object) continue;
    if (z.width && z.height) band_add(b, z);
    z = zone{};
    screen_flags |= SCREEN_FLAG_DIRTY;
  }
  band_paint(b);
  zone_list_clear();
}

// Only the painted columns of each row, with the framebuffer's own stride, so that a framebuffer
// with padded lines gets each line in its place; the double buffer's stride is W. A stride below
// W x 4 bytes would overlap the lines and is taken as W x 4.
void framebuffer_flush() {
  if (!(screen_flags & SCREEN_FLAG_DIRTY)) return;
  auto* framebuffer = reinterpret_cast<uint8_t*>(kernel_read(kernel->framebuffer_base_address));
  uint64_t line = uint64_t(screen_width) * 4;
  uint64_t stride = kernel_read(kernel->framebuffer_scanline_byte);
  if (stride < line) stride = line;
  bool copies = framebuffer && double_buffer;
  for (uint64_t row = 0; row < screen_height; row++) {
    painted_row p = row_to_flush(row);
    if (!copies || p.right <= p.left) continue;
    flushed_widen(row, p);
    copy_span_streaming(framebuffer + row * stride + p.left * 4u,
                        double_buffer + row * screen_width + p.left, p.right - p.left);
  }
  copy_spans_streaming_end();
  screen_flags &= uint16_t(~SCREEN_FLAG_DIRTY);
  framebuffer_flush_count++;
}

}  // namespace tessera
