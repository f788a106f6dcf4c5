// Zones: rectangles of the screen to paint again. This header owns the zone list and the one
// insertion with its clipping; compose.h turns the list into pixels each iteration.
#pragma once

#include <cstdint>

namespace tessera {

struct object;

struct zone {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
  struct object* object;  // null: a dirty area still to be split by zone_fill
};
static_assert(sizeof(zone) == 16);

constexpr uint64_t ZONE_LIST_CAPACITY = 2048;
constexpr uint64_t ZONE_LIST_PAGES = 8;
static_assert(ZONE_LIST_CAPACITY * sizeof(zone) <= ZONE_LIST_PAGES * 4096);

extern zone* zone_list;
extern uint64_t zone_count;

void zone_reset(zone* list);
// Empties the list once its zones are painted (composition's last act each iteration).
inline void zone_list_clear() {
  zone_count = 0;
}
// Drops the zones from index count on (the pieces of a fill that did not fit).
inline void zone_list_cut(uint64_t count) {
  zone_count = count;
}

void zone_insert(int16_t x, int16_t y, uint16_t width, uint16_t height, object* o);
// Replaces every zone in the list with one dirty zone, the smallest rectangle that holds them
// all: nothing that was to be painted is lost, and its pieces will come in stacking order.
void zone_merge();
// A dirty zone that is never lost: when the list is full, the zones in it are merged first.
void zone_insert_dirty(int16_t x, int16_t y, uint16_t width, uint16_t height);
void zone_insert_by_object(object* o);
// Moves the object by (dx, dy), then queues the strips it uncovered and flags it for a repaint.
void zone_insert_by_move(object* o, int16_t dx, int16_t dy);

}  // namespace tessera
