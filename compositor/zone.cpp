// Zones: the screen rectangles to paint again this iteration, and the one insertion that clips
// them to the screen. Start reading at zone_insert; compose.cpp turns the list into pixels.
#include "compositor/zone.h"

#include "compositor/rectangle.h"
#include "core/object/object.h"
#include "core/system.h"

namespace tessera {

zone* zone_list;
uint64_t zone_count;

void zone_reset(zone* list) {
  zone_list = list;
  zone_count = 0;
}

// No merging and no search for duplicates: overlapping zones are simply painted more than once.
// Without a list (a failed allocation at start-up) every zone is dropped, as with a full one.
void zone_insert(int16_t x, int16_t y, uint16_t width, uint16_t height, object* o) {
  int32_t w = int16_t(screen_width);
  int32_t h = int16_t(screen_height);
  rectangle r = rectangle_of(x, y, width, height);
  if (x >= w || y >= h || r.right <= 0 || r.bottom <= 0) return;
  if (zone_count >= ZONE_LIST_CAPACITY || !zone_list) return;
  rectangle cut = rectangle_intersect(r, {0, 0, w, h});
  zone_list[zone_count++] = {int16_t(cut.left), int16_t(cut.top), uint16_t(cut.right - cut.left),
                             uint16_t(cut.bottom - cut.top), o};
}

// Empty zones paint nothing and are left out of the merged area. The merge paints more than was
// asked for, never less; it happens only when a pass would not fit the list.
void zone_merge() {
  rectangle area{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (uint64_t i = 0; i < zone_count; i++) {
    const zone& z = zone_list[i];
    if (z.width && z.height) area = rectangle_union(area, rectangle_of(z));
  }
  zone_list_clear();
  if (area.right > area.left)
    zone_insert(int16_t(area.left), int16_t(area.top), uint16_t(area.right - area.left),
                uint16_t(area.bottom - area.top), nullptr);
}

void zone_insert_dirty(int16_t x, int16_t y, uint16_t width, uint16_t height) {
  if (zone_count >= ZONE_LIST_CAPACITY) zone_merge();
  zone_insert(x, y, width, height, nullptr);
}

// The zone never carries the object: the area is recomposed from every visible object over it.
void zone_insert_by_object(object* o) {
  zone_insert_dirty(o->x, o->y, o->width, o->height);
}

namespace {

uint16_t magnitude(int16_t delta) {
  return uint16_t(delta < 0 ? -int32_t(delta) : delta);
}

// Moves one coordinate and answers where the uncovered strip starts along that axis: the old
// edge when moving forward, the new far edge when moving back.
int16_t axis_move(int16_t* position, uint16_t size, int16_t delta) {
  int16_t old = *position;
  *position = int16_t(old + delta);
  return delta > 0 ? old : int16_t(*position + size);
}

}  // namespace

// Moves the object, then queues what it uncovered. The horizontal strip is taken at the old y,
// the vertical one at the new x: together they cover every pixel of the old area that the new
// area does not. The new area itself is added by flag processing later in the same iteration,
// through OBJECT_FLAG_FLUSH.
void zone_insert_by_move(object* o, int16_t dx, int16_t dy) {
  if (object_flags(o) & OBJECT_FLAG_FIXED_XY) return;
  if (dx != 0) {
    int16_t strip_x = axis_move(&o->x, o->width, dx);
    zone_insert_dirty(strip_x, o->y, magnitude(dx), o->height);
  }
  if (dy != 0) {
    int16_t strip_y = axis_move(&o->y, o->height, dy);
    zone_insert_dirty(o->x, strip_y, o->width, magnitude(dy));
  }
  object_flags_set(o, OBJECT_FLAG_FLUSH);
}

}  // namespace tessera
