// The object arena and the stacking list: refusals first (sizes that do not fit a 32-bit byte
// count, a full arena), then release and its references, then the orders of insert, raise,
// release and the choice of the active object.
#include <gtest/gtest.h>

#include "core/stores.h"

namespace {

// Exercises the object arena, the stacking list and the global pointers to the active and selected
// object. Objects are created under a system or a client task id, because that decides whether
// they are stacked on top or below the top layer; tests then release, raise or look them up and
// compare the whole list with the expected order. Refused calls are checked for leaving ids, list,
// active object and lock as they were. Because all of this is global state, the fixture starts
// fresh stores for each test.
constexpr uint64_t SYSTEM_TASK = 1;
constexpr uint64_t CLIENT_TASK = 7;
constexpr uint16_t SHOWN = OBJECT_FLAG_VISIBLE;

struct ObjectTest : ::testing::Test {
  test_kernel* k = nullptr;
  void SetUp() override { k = &stores_start(800, 600); }
};

// workbench, overlay, taskbar (top layer) and cursor object, as start-up stacks them.
struct system_objects {
  object* workbench;
  object* overlay;
  object* taskbar;
  object* cursor;
};

// Creation order fixes both the stacking and the ids 1 to 4 that later tests rely on, provided the
// stores are fresh.
system_objects system_objects_create() {
  test_kernel_set_task(SYSTEM_TASK);
  system_objects s{};
  s.workbench = object_create(0, 0, 800, 600, SHOWN);
  s.overlay = object_create(0, 0, 320, 180, SHOWN);
  s.taskbar = object_create(0, 578, 800, 22, SHOWN | OBJECT_FLAG_TOP_LAYER);
  s.cursor = object_create(0, 0, 12, 20, SHOWN);
  return s;
}

// Switches to the client task only for the creation, so whatever the test does next runs as the
// system task again.
object* client_create(uint16_t flags = SHOWN) {
  test_kernel_set_task(CLIENT_TASK);
  object* o = object_create(100, 100, 50, 40, flags);
  test_kernel_set_task(SYSTEM_TASK);
  return o;
}

TEST_F(ObjectTest, RefusesSizesWhoseByteCountDoesNotFitThirtyTwoBits) {
  struct size_case {
    uint16_t width;
    uint16_t height;
    bool created;
  };
  const size_case cases[] = {
      {32768, 32768, false},  // exactly 2^32 bytes: would wrap to 0
      {65535, 65535, false},  //
      {65535, 16385, false},  // 4295163900 bytes
      {65535, 16384, true},   // 4294901760 bytes: the largest that fits
      {1024, 768, true},      //
      {0, 0, true},           //
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    stores_start(800, 600);
    // Takes id 1 and the first arena record, so a refused creation after it would show up as a
    // used id 2 or a used record at index 1.
    object* before = object_create(1, 2, 3, 4, SHOWN);
    // Even the size of almost 4 GiB costs nothing here: creation records the byte count, and pixel
    // pages are a separate step.
    object* o = object_create(5, 6, c.width, c.height, SHOWN);
    EXPECT_EQ(o != nullptr, c.created);
    if (c.created) {
      EXPECT_EQ(o->size_byte, uint64_t(c.width) * c.height * 4);
      EXPECT_EQ(o->id, 2u);
      continue;
    }
    EXPECT_EQ(object_id_last, 1u);
    EXPECT_EQ(object_list_count, 1u);
    EXPECT_EQ(object_active, before);
    EXPECT_EQ(object_arena[1].flags, 0);
    // A refusal leaves the function early, and the lock has to be given back on that path too.
    EXPECT_EQ(object_lock, 0);
  }
}

TEST_F(ObjectTest, FullArenaRefusesAndChangesNothing) {
  for (uint64_t i = 0; i < OBJECT_ARENA_CAPACITY; i++)
    ASSERT_NE(object_create(0, 0, 1, 1, SHOWN), nullptr) << i;
  // Each successful creation changes the active object, so the last one is remembered to show that
  // the refused call leaves it alone.
  object* active = object_active;
  EXPECT_EQ(object_create(0, 0, 1, 1, SHOWN), nullptr);
  EXPECT_EQ(object_id_last, OBJECT_ARENA_CAPACITY);
  EXPECT_EQ(object_list_count, OBJECT_ARENA_CAPACITY);
  EXPECT_EQ(object_active, active);
  EXPECT_EQ(object_lock, 0);
}

TEST_F(ObjectTest, WithoutStoresNothingIsCreated) {
  // With neither arena nor list, creating, finding and choosing must all return quietly instead of
  // following a null pointer.
  object_reset(nullptr, nullptr);
  EXPECT_EQ(object_create(0, 0, 1, 1, SHOWN), nullptr);
  EXPECT_EQ(object_id_last, 0u);
  EXPECT_EQ(object_find_by_id(1), nullptr);
  object_active_select();
  EXPECT_EQ(object_active, nullptr);
}

TEST_F(ObjectTest, ReleaseDropsActiveAndSelectedReferences) {
  system_objects s = system_objects_create();
  object* a = client_create(0);  // hidden: its release makes no new choice of active object
  object_selected = a;
  ASSERT_EQ(object_active, a);
  object_release(a);
  EXPECT_EQ(object_active, nullptr);
  EXPECT_EQ(object_selected, nullptr);

  object* b = client_create();
  // Set by hand because creating b made b active. Releasing b may drop only references to b
  // itself, and a fresh choice would also land on the overlay, the first visible object below the
  // taskbar.
  object_selected = s.overlay;
  object_active = s.overlay;
  object_release(b);
  EXPECT_EQ(object_active, s.overlay);
  EXPECT_EQ(object_selected, s.overlay);
}

TEST_F(ObjectTest, ReleaseReturnsPixelPagesAndFreesTheRecordOnce) {
  system_objects_create();
  uint64_t pages_before = k->pages_in_use;
  test_kernel_set_task(CLIENT_TASK);
  object* a = object_with_pixels(0, 0, 300, 200, SHOWN);
  test_kernel_set_task(SYSTEM_TASK);
  EXPECT_EQ(k->pages_in_use, pages_before + pages_for_bytes(300 * 200 * 4));
  taskbar_refresh = 0;
  object_release(a);
  EXPECT_EQ(k->pages_in_use, pages_before);
  EXPECT_EQ(a->flags, 0);
  EXPECT_EQ(taskbar_refresh, 1);
  EXPECT_EQ(object_list_count, 4u);

  // A second release of the same record finds it out of the list and returns nothing again.
  taskbar_refresh = 0;
  // The pointer may still be read because the record lives in the arena. Being absent from the
  // list is what keeps the second call from returning the pages twice.
  object_release(a);
  EXPECT_EQ(k->pages_in_use, pages_before);
  EXPECT_EQ(object_list_count, 4u);
  EXPECT_EQ(taskbar_refresh, 0);
}

TEST_F(ObjectTest, ReleaseReturnsEveryPageOfAnElementList) {
  system_objects_create();
  uint64_t pages_before = k->pages_in_use;
  object* a = client_create();
  // 18 labels of 240 bytes and the end byte: 4321 bytes, two pages.
  constexpr uint64_t LABELS = 18;
  // An element stores its size in a single byte, so no label can exceed 255 bytes and it takes
  // several to spill into a second page.
  constexpr uint64_t LABEL_SIZE = 240;
  uint64_t pages = pages_for_bytes(LABELS * LABEL_SIZE + 1);
  ASSERT_EQ(pages, 2u);
  // The list passes to the object through its properties pointer, and the release must find the
  // page count by itself, since no size is stored with the pointer here.
  auto* list = static_cast<uint8_t*>(kernel->memory_alloc_page(pages));
  for (uint64_t i = 0; i < LABELS; i++) {
    list[i * LABEL_SIZE] = ELEMENT_TYPE_LABEL;
    list[i * LABEL_SIZE + 1] = LABEL_SIZE;
  }
  a->properties = list;
  object_release(a);
  EXPECT_EQ(k->pages_in_use, pages_before);
  EXPECT_EQ(k->allocations.count(list), 0u);
}

TEST_F(ObjectTest, ReleaseLeavesAnUnpublishedInterfaceTextAlone) {
  system_objects_create();
  object* a = client_create(OBJECT_FLAG_NEW);
  uint8_t text[] = "{\"header\":\"x\"}";  // the client's own memory, still being compiled
  a->properties = text;
  // While the new flag is set, properties still points to the client's text and not to pages the
  // object owns, so the release must not hand it back to the kernel.
  object_release(a);  // the test kernel fails on a release of memory it never gave out
  EXPECT_EQ(a->flags, 0);
}

TEST_F(ObjectTest, ClientWindowsGoBelowTheTaskbar) {
  system_objects s = system_objects_create();
  EXPECT_EQ(list_snapshot(), (std::vector<object*>{s.workbench, s.overlay, s.taskbar, s.cursor}));
  // On a fresh store the ids follow creation order, which for system objects is also the stacking
  // order.
  for (uint64_t id = 1; id <= 4; id++) EXPECT_EQ(object_list[id - 1]->id, id);
  object* first = client_create();
  object* second = client_create();
  EXPECT_EQ(list_snapshot(),
            (std::vector<object*>{s.workbench, s.overlay, first, second, s.taskbar, s.cursor}));
  EXPECT_EQ(first->id, 5u);
  EXPECT_EQ(first->pid, CLIENT_TASK);
  EXPECT_EQ(object_active, second);
  // Six objects fill the indexes 0 to 5; entries above the count have to be null.
  EXPECT_EQ(object_list[6], nullptr);
  // The system's own objects pass over its own top layer.
  object* own = object_create(0, 0, 1, 1, SHOWN);
  EXPECT_EQ(object_list[6], own);
}

TEST_F(ObjectTest, FreedRecordIsReusedWithANewIdAndEmptyFields) {
  object* records[21];
  for (object*& r : records) r = object_create(0, 0, 1, 1, SHOWN);
  ASSERT_EQ(records[7], &object_arena[7]);
  // Leaves traces in the record, so the checks below show that reuse really clears it.
  records[7]->name_length = 5;
  records[7]->name[0] = 'x';
  object_release(records[7]);
  object* again = object_create(3, 4, 5, 6, SHOWN);
  EXPECT_EQ(again, &object_arena[7]);
  // Ids count on and are not reused with the record: 21 were given out, so the next is 22 although
  // it sits at index 7 again.
  EXPECT_EQ(again->id, 22u);
  EXPECT_EQ(again->name_length, 0);
  EXPECT_EQ(again->name[0], 0);
  EXPECT_EQ(again->properties, nullptr);
  EXPECT_EQ(again->base_address, nullptr);
  EXPECT_EQ(again->flags, SHOWN | OBJECT_FLAG_EXIST);
}

TEST_F(ObjectTest, RaiseStopsBelowTheTopLayer) {
  system_objects s = system_objects_create();
  object* a = client_create();
  object* b = client_create();
  object* c = client_create();
  // Only a moves: b and c each go down one place, and a ends directly below the taskbar, not above
  // it.
  const std::vector<object*> raised_a{s.workbench, s.overlay, b, c, a, s.taskbar, s.cursor};
  object_raise(a);
  EXPECT_EQ(list_snapshot(), raised_a);
  object_raise(a);  // already directly below the taskbar
  EXPECT_EQ(list_snapshot(), raised_a);
  object_raise(s.cursor);  // nothing above it
  EXPECT_EQ(list_snapshot(), raised_a);
  object_release(b);
  // The record of b is free but the pointer still valid; raising it must not bring it back into
  // the list.
  object_raise(b);  // not in the list
  EXPECT_EQ(list_snapshot(),
            (std::vector<object*>{s.workbench, s.overlay, c, a, s.taskbar, s.cursor}));
}

TEST_F(ObjectTest, ReleaseMovesTheEntriesAboveDown) {
  system_objects s = system_objects_create();
  object* a = client_create();
  object* b = client_create();
  ASSERT_EQ(object_list[3], b);
  object_release(b);
  EXPECT_EQ(list_snapshot(),
            (std::vector<object*>{s.workbench, s.overlay, a, s.taskbar, s.cursor}));
  // After the entries above b move down, the old last place must be cleared, or the cursor would
  // appear twice.
  EXPECT_EQ(object_list[5], nullptr);
}

TEST_F(ObjectTest, ActiveSelectTakesTheFirstVisibleBelowTheTopLayer) {
  struct select_case {
    const char* name;
    uint16_t a_flags;
    uint16_t b_flags;
    // An index instead of a pointer, because the objects are created anew for each case, after
    // this table is built.
    int expected;  // 0 overlay, 1 a, 2 b
  };
  // A top layer window is passed over even when it is a client's, so in the last case the choice
  // falls on a. With both clients hidden it goes on down to the overlay.
  const select_case cases[] = {
      {"b visible", 0, SHOWN, 2},
      {"a and b hidden", 0, 0, 0},
      {"a visible, b hidden", SHOWN, 0, 1},
      {"b a top layer of its own", SHOWN, SHOWN | OBJECT_FLAG_TOP_LAYER, 1},
  };
  for (const select_case& c : cases) {
    SCOPED_TRACE(c.name);
    stores_start(800, 600);
    system_objects s = system_objects_create();
    object* a = client_create(c.a_flags);
    object* b = client_create(c.b_flags);
    object* expected[] = {s.overlay, a, b};
    // Creating the clients already set an active object; clearing it makes the result depend on
    // the choice alone.
    object_active = nullptr;
    object_active_select();
    EXPECT_EQ(object_active, expected[c.expected]);
  }
}

TEST_F(ObjectTest, ActiveSelectWithoutTopLayerLeavesNoActiveObject) {
  object_create(0, 0, 10, 10, SHOWN);
  object_create(0, 0, 10, 10, SHOWN);
  // The search begins below a top layer object, so without one even visible objects are not chosen
  // and the active object becomes null.
  object_active_select();
  EXPECT_EQ(object_active, nullptr);
}

TEST_F(ObjectTest, FindById) {
  system_objects s = system_objects_create();
  EXPECT_EQ(object_find_by_id(0), nullptr);
  EXPECT_EQ(object_find_by_id(3), s.taskbar);
  EXPECT_EQ(object_find_by_id(5), nullptr);
  object_release(s.overlay);
  // An id stops being found once its object is released, although the record itself remains in the
  // arena.
  EXPECT_EQ(object_find_by_id(2), nullptr);
  EXPECT_EQ(object_lock, 0);
}

}  // namespace
