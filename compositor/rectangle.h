// Screen rectangles in 32-bit signed arithmetic, so that a 16-bit position plus a 16-bit size
// never wraps. Shared by the zone clipping and the composition.
#pragma once

#include <cstdint>

#include "compositor/zone.h"
#include "core/object/object.h"

namespace tessera {

struct rectangle {
  int32_t left;
  int32_t top;
  int32_t right;  // exclusive
  int32_t bottom;
};

constexpr int32_t rectangle_min(int32_t a, int32_t b) {
  return a < b ? a : b;
}
constexpr int32_t rectangle_max(int32_t a, int32_t b) {
  return a > b ? a : b;
}

constexpr rectangle rectangle_of(int16_t x, int16_t y, uint16_t width, uint16_t height) {
  return {x, y, int32_t(x) + width, int32_t(y) + height};
}
inline rectangle rectangle_of(const zone& z) {
  return rectangle_of(z.x, z.y, z.width, z.height);
}
inline rectangle rectangle_of(const object* o) {
  return rectangle_of(o->x, o->y, o->width, o->height);
}

// Strict on every edge: a rectangle of width 0 strictly inside another still overlaps it.
constexpr bool rectangle_overlap(const rectangle& a, const rectangle& b) {
  return a.right > b.left && a.bottom > b.top && b.right > a.left && b.bottom > a.top;
}

// Never of negative size: rectangles that do not overlap give an empty one.
constexpr rectangle rectangle_intersect(const rectangle& a, const rectangle& b) {
  int32_t left = rectangle_max(a.left, b.left);
  int32_t top = rectangle_max(a.top, b.top);
  return {left, top, rectangle_max(left, rectangle_min(a.right, b.right)),
          rectangle_max(top, rectangle_min(a.bottom, b.bottom))};
}

// The smallest rectangle holding both.
constexpr rectangle rectangle_union(const rectangle& a, const rectangle& b) {
  return {rectangle_min(a.left, b.left), rectangle_min(a.top, b.top),
          rectangle_max(a.right, b.right), rectangle_max(a.bottom, b.bottom)};
}

}  // namespace tessera
