// Zones: clipping and rejection at the screen edges, the capacity, the strips that a move
// uncovers, and the hiding of popups. Screen 800 x 600 throughout.
#include <gtest/gtest.h>

#include "core/stores.h"
#include "input/input_steps.h"

using namespace tessera;

namespace {

// Checks which screen areas reach the zone list and what clipping at the 800 x 600 edges leaves of
// them. Tests fill the list through direct inserts, object areas, moves, popups or the flag pass,
// then copy it into plain rectangles, so one comparison covers count, order and geometry together.
// The list and its count are global state, so a loop over cases has to reset the list or restart
// the stores before each case, or older entries would be compared as well.
struct rect {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
  bool operator==(const rect&) const = default;
};

// GoogleTest prints rectangles through this operator, both in the case traces and in failed
// comparisons of whole vectors.
std::ostream& operator<<(std::ostream& out, const rect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

// Copies the first zone_count entries in list order and leaves the object pointer out; tests that
// care about the pointer read zone_list directly.
std::vector<rect> zones_taken() {
  std::vector<rect> zones;
  for (uint64_t i = 0; i < zone_count; i++)
    zones.push_back({zone_list[i].x, zone_list[i].y, zone_list[i].width, zone_list[i].height});
  return zones;
}

struct ZoneTest : ::testing::Test {
  void SetUp() override { stores_start(800, 600); }
};

TEST_F(ZoneTest, ClippedToTheScreenOrRejected) {
  struct clip_case {
    rect given;
    bool stored;
    rect expected;
  };
  // An area is kept while its right and bottom edges are above 0 and its left and top edges lie
  // before 800 and 600. For {-30, 5, 100, 10} the right edge is -30 + 100 = 70, so x becomes 0 and
  // the width 70.
  const clip_case cases[] = {
      {{10, 20, 100, 50}, true, {10, 20, 100, 50}},
      {{-30, 5, 100, 10}, true, {0, 5, 70, 10}},
      {{790, 5, 100, 10}, true, {790, 5, 10, 10}},
      {{-30, 5, 1000, 10}, true, {0, 5, 800, 10}},
      {{5, -40, 10, 700}, true, {5, 0, 10, 600}},
      {{5, 590, 10, 30}, true, {5, 590, 10, 10}},
      {{-100, 0, 100, 10}, false, {}},  // right edge at 0
      {{800, 0, 100, 10}, false, {}},
      {{0, 600, 10, 10}, false, {}},
      {{0, -10, 10, 10}, false, {}},           // bottom edge at 0
      {{10, 0, 0, 10}, true, {10, 0, 0, 10}},  // width 0 inside: kept, paints nothing
      {{0, 0, 0, 10}, false, {}},              // width 0 at the left edge: right edge at 0
      {{-32768, -32768, 65535, 65535}, true, {0, 0, 800, 600}},  // sums do not wrap
      {{32767, 0, 65535, 10}, false, {}},
  };
  for (const clip_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.given);
    zone_reset(zone_list);
    object o{};
    zone_insert(c.given.x, c.given.y, c.given.width, c.given.height, &o);
    std::vector<rect> expected;
    if (c.stored) expected.push_back(c.expected);
    EXPECT_EQ(zones_taken(), expected);
    if (c.stored) {
      EXPECT_EQ(zone_list[0].object, &o);
    }
  }
}

TEST_F(ZoneTest, FullListDropsFurtherZones) {
  // The remainder keeps x between 0 and 799, so no insert is rejected at the screen edge and the
  // list really fills up.
  for (uint64_t i = 0; i < ZONE_LIST_CAPACITY; i++) zone_insert(int16_t(i % 800), 0, 1, 1, nullptr);
  zone last = zone_list[ZONE_LIST_CAPACITY - 1];
  zone_insert(5, 5, 5, 5, nullptr);
  EXPECT_EQ(zone_count, ZONE_LIST_CAPACITY);
  EXPECT_EQ(zone_list[ZONE_LIST_CAPACITY - 1].x, last.x);
}

// The dirty areas that flag processing and input add are never lost: on a full list the zones in
// it are merged into their bounding rectangle first, then the new one goes in.
TEST_F(ZoneTest, AFullListTakesDirtyAreasByMergingFirst) {
  object* shown = object_create(500, 400, 60, 50, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
  object* dragged = object_create(100, 100, 20, 20, OBJECT_FLAG_VISIBLE);
  // Bounds of the 1 x 1 zones at (300, 320) and the 5 x 5 zone at (10, 20): the right edge is 301
  // and the bottom 321, hence 291 wide and 301 high.
  const rect merged{10, 20, 291, 301};
  struct full_case {
    const char* name;
    void (*add)(object* shown, object* dragged);
    std::vector<rect> after;  // behind the merged zone
  };
  const full_case cases[] = {
      {"flag processing", [](object*, object*) { object_process_flags(); }, {{500, 400, 60, 50}}},
      {"an object's area",
       [](object* o, object*) { zone_insert_by_object(o); },
       {{500, 400, 60, 50}}},
      {"a move's strips",
       [](object*, object* d) { zone_insert_by_move(d, 5, 0); },
       {{100, 100, 5, 20}}},
  };
  for (const full_case& c : cases) {
    SCOPED_TRACE(c.name);
    zone_reset(zone_list);
    // The flag pass needs this flag to add the object's area and clears it afterwards, so it is
    // set again for each case.
    object_flags_set(shown, OBJECT_FLAG_FLUSH);
    for (uint64_t i = 0; i + 1 < ZONE_LIST_CAPACITY; i++) zone_insert(300, 320, 1, 1, nullptr);
    zone_insert(10, 20, 5, 5, nullptr);
    c.add(shown, dragged);
    std::vector<rect> expected{merged};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(zones_taken(), expected);
  }
}

TEST_F(ZoneTest, WithoutListEveryZoneIsDropped) {
  // Without a list an insert has to return without writing, yet hiding a popup must still clear
  // its visible flag.
  zone_reset(nullptr);
  zone_insert(10, 10, 10, 10, nullptr);
  object* popup = object_create(0, 0, 10, 10, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_POPUP);
  object_hide_popups();
  EXPECT_EQ(zone_count, 0u);
  EXPECT_EQ(popup->flags & OBJECT_FLAG_VISIBLE, 0);
}

TEST_F(ZoneTest, ObjectAreaCarriesNoObject) {
  object* o = object_create(10, 20, 100, 50, OBJECT_FLAG_VISIBLE);
  zone_insert_by_object(o);
  EXPECT_EQ(zones_taken(), (std::vector<rect>{{10, 20, 100, 50}}));
  EXPECT_EQ(zone_list[0].object, nullptr);
}

TEST_F(ZoneTest, MoveAddsTheUncoveredStrips) {
  struct move_case {
    int16_t dx;
    int16_t dy;
    int16_t x;  // after the move
    int16_t y;
    std::vector<rect> strips;
  };
  // The side strip has the full height; the other starts at the new x with the full width, so the
  // two never overlap here. For (-20, -10) the right edge goes from 110 to 90, giving {90, 20, 20,
  // 50}; the bottom goes from 70 to 60, and that strip, starting at x -10, is clipped to {0, 60,
  // 90, 10}.
  const move_case cases[] = {
      {5, 0, 15, 20, {{10, 20, 5, 50}}},
      {-5, 0, 5, 20, {{105, 20, 5, 50}}},
      {5, 3, 15, 23, {{10, 20, 5, 50}, {15, 20, 100, 3}}},
      {0, -4, 10, 16, {{10, 66, 100, 4}}},
      {0, 0, 10, 20, {}},
      {300, 0, 310, 20, {{10, 20, 300, 50}}},  // farther than the width: the gap as well
      {-20, -10, -10, 10, {{90, 20, 20, 50}, {0, 60, 90, 10}}},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "move by " << c.dx << ", " << c.dy);
    stores_start(800, 600);
    object* o = object_create(10, 20, 100, 50, OBJECT_FLAG_VISIBLE);
    zone_insert_by_move(o, c.dx, c.dy);
    EXPECT_EQ(o->x, c.x);
    EXPECT_EQ(o->y, c.y);
    EXPECT_EQ(zones_taken(), c.strips);
    for (uint64_t i = 0; i < zone_count; i++) EXPECT_EQ(zone_list[i].object, nullptr);
    // The strips cover only the uncovered part; the flush flag requests the repaint at the new
    // place, and is set even for a move by 0, 0.
    EXPECT_EQ(o->flags, OBJECT_FLAG_EXIST | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
  }
}

TEST_F(ZoneTest, FixedObjectDoesNotMove) {
  object* o = object_create(10, 20, 100, 50, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FIXED_XY);
  // The fixed flag stops the whole move: no new position, no strips and no flush flag.
  zone_insert_by_move(o, 7, -3);
  EXPECT_EQ(o->x, 10);
  EXPECT_EQ(o->y, 20);
  EXPECT_EQ(zone_count, 0u);
  EXPECT_EQ(o->flags, OBJECT_FLAG_EXIST | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FIXED_XY);
}

TEST_F(ZoneTest, HidePopupsHidesOnlyShownPopups) {
  constexpr uint16_t POPUP = OBJECT_FLAG_POPUP | OBJECT_FLAG_MENU;
  object* shown_one = object_create(10, 10, 20, 20, OBJECT_FLAG_VISIBLE | POPUP);
  object* hidden = object_create(40, 10, 20, 20, POPUP);
  object* window = object_create(70, 10, 20, 20, OBJECT_FLAG_VISIBLE);
  object* shown_two = object_create(100, 10, 20, 20, OBJECT_FLAG_VISIBLE | POPUP);
  object_hide_popups();
  EXPECT_EQ(zones_taken(), (std::vector<rect>{{10, 10, 20, 20}, {100, 10, 20, 20}}));
  EXPECT_EQ(shown_one->flags, OBJECT_FLAG_EXIST | POPUP);
  EXPECT_EQ(shown_two->flags, OBJECT_FLAG_EXIST | POPUP);
  EXPECT_EQ(hidden->flags, OBJECT_FLAG_EXIST | POPUP);
  EXPECT_EQ(window->flags, OBJECT_FLAG_EXIST | OBJECT_FLAG_VISIBLE);
}

}  // namespace
