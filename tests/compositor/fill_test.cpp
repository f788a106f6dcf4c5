// zone_fill: one piece per visible object under each dirty zone, in stacking order, appended
// after everything already in the list. Screen 800 x 600 throughout.
#include <gtest/gtest.h>

#include "compositor/rectangle.h"
#include "core/stores.h"

namespace {

struct piece {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
  object* owner;
  bool operator==(const piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const piece& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.width << ", " << p.height << ", "
             << (p.owner ? p.owner->id : 0) << ")";
}

std::vector<piece> zones_taken() {
  std::vector<piece> zones;
  for (uint64_t i = 0; i < zone_count; i++) {
    const zone& z = zone_list[i];
    zones.push_back({z.x, z.y, z.width, z.height, z.object});
  }
  return zones;
}

struct FillTest : ::testing::Test {
  object* desktop = nullptr;
  void SetUp() override {
    stores_start(800, 600);
    desktop = object_create(0, 0, 800, 600, OBJECT_FLAG_VISIBLE);
  }
};

// The desktop covers the whole screen, so its piece is always the dirty zone itself; the
// window's pieces follow it.
TEST_F(FillTest, OnePiecePerVisibleObjectBottomUp) {
  struct fill_case {
    const char* name;
    piece window;  // its position and size
    uint16_t window_flags;
    piece dirty;
    std::vector<piece> window_pieces;
  };
  const fill_case cases[] = {
      {"window partly inside",
       {50, 50, 200, 200, nullptr},
       OBJECT_FLAG_VISIBLE,
       {0, 0, 100, 100, nullptr},
       {{50, 50, 50, 50, nullptr}}},
      {"hidden window", {50, 50, 200, 200, nullptr}, 0, {0, 0, 100, 100, nullptr}, {}},
      {"window wider than the screen",
       {-30, 0, 1000, 200, nullptr},
       OBJECT_FLAG_VISIBLE,
       {0, 0, 800, 600, nullptr},
       {{0, 0, 800, 200, nullptr}}},
      {"window beside the zone",
       {100, 0, 50, 50, nullptr},
       OBJECT_FLAG_VISIBLE,
       {0, 0, 100, 100, nullptr},
       {}},
  };
  for (const fill_case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    object* window =
        object_create(c.window.x, c.window.y, c.window.width, c.window.height, c.window_flags);
    zone_insert(c.dirty.x, c.dirty.y, c.dirty.width, c.dirty.height, nullptr);
    zone_fill();
    piece desktop_piece = c.dirty;
    desktop_piece.owner = desktop;
    std::vector<piece> expected{c.dirty, desktop_piece};
    for (piece p : c.window_pieces) {
      p.owner = window;
      expected.push_back(p);
    }
    EXPECT_EQ(zones_taken(), expected);
  }
}

TEST_F(FillTest, EachDirtyZoneInListOrder) {
  object* window = object_create(50, 50, 200, 200, OBJECT_FLAG_VISIBLE);
  zone_insert(300, 300, 10, 10, nullptr);
  zone_insert(60, 60, 10, 10, nullptr);
  zone_fill();
  EXPECT_EQ(zones_taken(), (std::vector<piece>{{300, 300, 10, 10, nullptr},
                                               {60, 60, 10, 10, nullptr},
                                               {300, 300, 10, 10, desktop},
                                               {60, 60, 10, 10, desktop},
                                               {60, 60, 10, 10, window}}));
}

TEST_F(FillTest, ZeroWidthZoneInsideAnObjectGivesAZeroWidthPiece) {
  zone_insert(10, 10, 0, 10, nullptr);
  zone_fill();
  EXPECT_EQ(zones_taken(),
            (std::vector<piece>{{10, 10, 0, 10, nullptr}, {10, 10, 0, 10, desktop}}));
}

// When the pieces do not all fit, none of them is kept: the list becomes one dirty zone, the
// smallest rectangle holding every zone it held (pieces included, empty zones left out), and that
// zone's pieces follow it bottom up.
TEST_F(FillTest, AFillThatDoesNotFitPaintsTheMergedAreaWhole) {
  struct overflow_case {
    const char* name;
    uint64_t pieces_before;  // zones carrying the window before the fill, at (1, 1, 1, 1)
    std::vector<piece> dirty;
    piece merged;
  };
  std::vector<piece> full(ZONE_LIST_CAPACITY - 1, {300, 200, 5, 5, nullptr});
  full.push_back({20, 30, 10, 10, nullptr});
  const overflow_case cases[] = {
      {"one piece short",
       ZONE_LIST_CAPACITY - 2,
       {{0, 0, 50, 50, nullptr}},
       {0, 0, 50, 50, nullptr}},
      {"a full list of dirty zones", 0, full, {20, 30, 285, 175, nullptr}},
      {"empty zones left out",
       ZONE_LIST_CAPACITY - 3,
       {{700, 500, 0, 10, nullptr}, {40, 40, 30, 30, nullptr}},
       {1, 1, 69, 69, nullptr}},
  };
  for (const overflow_case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    object* window = object_create(0, 0, 100, 100, OBJECT_FLAG_VISIBLE);
    for (uint64_t i = 0; i < c.pieces_before; i++) zone_insert(1, 1, 1, 1, window);
    for (const piece& d : c.dirty) zone_insert(d.x, d.y, d.width, d.height, nullptr);
    zone_fill();
    piece merged = c.merged;
    std::vector<piece> expected{merged};
    merged.owner = desktop;
    expected.push_back(merged);
    rectangle inside = rectangle_intersect(
        rectangle_of(merged.x, merged.y, merged.width, merged.height), rectangle_of(window));
    if (inside.right > inside.left && inside.bottom > inside.top)
      expected.push_back({int16_t(inside.left), int16_t(inside.top),
                          uint16_t(inside.right - inside.left),
                          uint16_t(inside.bottom - inside.top), window});
    EXPECT_EQ(zones_taken(), expected);
  }
}

// A fill that fits keeps the dirty zones as they were, however many there are.
TEST_F(FillTest, AFillThatFitsKeepsItsDirtyZones) {
  for (uint64_t i = 0; i < ZONE_LIST_CAPACITY / 2; i++)
    zone_insert(int16_t(i % 700), 3, 4, 5, nullptr);
  zone_fill();
  ASSERT_EQ(zone_count, ZONE_LIST_CAPACITY);
  EXPECT_EQ(zone_list[ZONE_LIST_CAPACITY / 2 - 1].x, int16_t((ZONE_LIST_CAPACITY / 2 - 1) % 700));
  EXPECT_EQ(zone_list[ZONE_LIST_CAPACITY - 1].object, desktop);
}

}  // namespace
