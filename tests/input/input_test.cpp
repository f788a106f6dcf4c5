// Input scenarios on a started system: keys, header drags and the move key, taskbar entries,
// hover edges, release actions, submenu placement, and tasks that end while their window is
// dragged or active.
#include <gtest/gtest.h>

#include "service/window_scene.h"

namespace {

constexpr char HEADER[] = "{\"header\":\"Drag\"}";
constexpr char CONTROLS[] = "{\"management\":7}";  // close, maximize, minimize

struct InputTest : ::testing::Test {
  test_kernel* k = nullptr;
  void SetUp() override {
    k = &scene_start(1024, 768);
    scene_iterate();
  }
  void pointer(int x, int y) {
    k->table.mouse_x = uint16_t(x);
    k->table.mouse_y = uint16_t(y);
  }
  void button(bool down) { k->table.mouse_status = down ? 1 : 0; }
  // The cursor object is brought to (x, y) first, so the press itself sees no movement.
  void press_at(int x, int y) {
    pointer(x, y);
    scene_iterate();
    button(true);
    scene_iterate();
  }
  void click_at(int x, int y) {
    press_at(x, y);
    button(false);
    scene_iterate();
  }
  object* window_at(uint64_t task, int x, int y, uint16_t width, uint16_t height,
                    const char* text) {
    object* o = window_open(task, width, height, text);
    EXPECT_NE(o, nullptr);
    o->x = int16_t(x);
    o->y = int16_t(y);
    scene_iterate();
    return o;
  }
  uint64_t list_index(const object* o) const {
    for (uint64_t i = 0; i < object_list_count; i++)
      if (object_list[i] == o) return i;
    return UINT64_MAX;
  }
};

TEST_F(InputTest, ConsoleKeyStartsTheConsoleAndSendsNothing) {
  k->keys.push_back(KEY_BACKSLASH);
  scene_iterate();
  __atomic_store_n(&object_active, nullptr, __ATOMIC_RELEASE);
  k->keys.push_back(KEY_BACKSLASH);
  scene_iterate();
  ASSERT_EQ(k->exec_calls.size(), 3u);  // "debug" at start-up, then two consoles
  EXPECT_EQ(k->exec_calls[1], "console");
  EXPECT_EQ(k->exec_calls[2], "console");
  EXPECT_TRUE(k->messages.empty());
}

TEST_F(InputTest, KeyGoesToTheActiveWindowsOwnerOnePerIteration) {
  object* w = window_open(7, 100, 50, HEADER);
  ASSERT_EQ(object_active, w);
  k->keys.push_back(65);
  k->keys.push_back(66);
  scene_iterate();
  ASSERT_EQ(k->messages.size(), 1u);
  EXPECT_EQ(k->messages[0].task_id, 7u);
  uint8_t expected[64] = {};
  expected[24] = 2;
  expected[25] = 0x41;
  expected[26] = 0x00;
  EXPECT_EQ(std::memcmp(k->messages[0].bytes, expected, 64), 0);
  scene_iterate();
  ASSERT_EQ(k->messages.size(), 2u);
  EXPECT_EQ(k->messages[1].bytes[25], 0x42);
}

TEST_F(InputTest, KeyWithoutActiveObjectIsDropped) {
  __atomic_store_n(&object_active, nullptr, __ATOMIC_RELEASE);
  k->keys.push_back(65);
  scene_iterate();
  EXPECT_TRUE(k->messages.empty());
  EXPECT_TRUE(k->keys.empty());
}

TEST_F(InputTest, PressOnTheDesktopActivatesItWithoutRaising) {
  window_at(7, 100, 100, 200, 100, HEADER);
  click_at(600, 400);
  EXPECT_EQ(object_active, workbench);
  EXPECT_EQ(object_list[0], workbench);
  EXPECT_EQ(object_selected, workbench);
}

struct drag_case {
  int x;
  int y;
  uint16_t content_width;
  bool drags;
};

// Window at (100, 50) with a header; the pointer does not move in the press iteration.
TEST_F(InputTest, HeaderDragStartsOnlyInTheHeaderLeftOfTheControlSlots) {
  const drag_case cases[] = {
      {120, 60, 298, true},   // offsets 20 and 10
      {350, 60, 298, false},  // 250 is not below 300 - 60
      {339, 69, 298, true},   // 239 and 19: the last pixel that drags
      {120, 70, 298, false},  // 20 is above 19
      {101, 51, 58, false},   // a window 60 wide has no header to drag by
  };
  for (const drag_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " width " << c.content_width + 2);
    SetUp();
    object* w = window_at(7, 100, 50, c.content_width, 98, HEADER);
    press_at(c.x, c.y);
    EXPECT_EQ(header_drag, c.drags);
    pointer(c.x + 10, c.y + 5);
    scene_iterate();
    EXPECT_EQ(w->x, c.drags ? 110 : 100);
    EXPECT_EQ(w->y, c.drags ? 55 : 50);
    button(false);
    pointer(c.x + 30, c.y + 30);
    scene_iterate();
    EXPECT_EQ(header_drag, 0);
    EXPECT_EQ(w->x, c.drags ? 110 : 100);  // the release iteration moves nothing
  }
}

struct jump_case {
  const char* name;
  int from_x;  // where the cursor object stands before the press
  int from_y;
  int press_x;  // where the pointer is in the press iteration
  int press_y;
  bool move_key;
  bool drags;
  int to_x;  // the pointer's next position, with the button held
  int to_y;
  int window_x;  // where the window then stands
  int window_y;
};

// Window at (100, 50), 300 x 100, with a header. Absolute devices (VNC viewers, tablets) report
// the press together with a jump of the pointer; relative ones with a small move. The press is
// taken where the pointer landed, the press iteration moves only the cursor, and the grabbed
// point then stays under the pointer.
TEST_F(InputTest, PressArrivingWithAPointerJumpGrabsWhereThePointerLanded) {
  const jump_case cases[] = {
      {"jump into the header", 600, 400, 120, 60, false, true, 150, 90, 130, 80},
      {"jump into the body with the move key", 600, 400, 200, 100, true, true, 230, 120, 130, 70},
      {"small relative move into the header", 118, 58, 120, 60, false, true, 123, 61, 103, 51},
      {"jump into the body without the key", 600, 400, 200, 120, false, false, 260, 160, 100, 50},
      {"jump from the header into the body", 120, 60, 120, 100, false, false, 150, 130, 100, 50},
      {"jump from the body into the header", 120, 100, 130, 55, false, true, 100, 45, 70, 40},
  };
  for (const jump_case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    object* w = window_at(7, 100, 50, 298, 98, HEADER);
    pointer(c.from_x, c.from_y);
    scene_iterate();
    k->table.key_move_modifier = c.move_key ? 1 : 0;
    pointer(c.press_x, c.press_y);
    button(true);
    scene_iterate();
    EXPECT_EQ(object_selected, w);
    EXPECT_EQ(cursor->x, c.press_x);
    EXPECT_EQ(w->x, 100);  // the press iteration moves only the cursor
    EXPECT_EQ(w->y, 50);
    pointer(c.to_x, c.to_y);
    scene_iterate();
    EXPECT_EQ(w->x, c.window_x);
    EXPECT_EQ(w->y, c.window_y);
    EXPECT_EQ(header_drag, c.drags && !c.move_key);
    button(false);
    scene_iterate();
    k->table.key_move_modifier = 0;
  }
}

TEST_F(InputTest, MoveKeyPressNeitherRaisesNorActivatesButDragsFromAnywhere) {
  object* lower = window_at(7, 100, 100, 200, 100, HEADER);
  object* upper = window_at(8, 500, 100, 200, 100, HEADER);
  ASSERT_EQ(object_active, upper);
  uint64_t lower_index = list_index(lower);
  k->table.key_move_modifier = 1;
  press_at(200, 180);  // the body, far from the header
  EXPECT_EQ(list_index(lower), lower_index);
  EXPECT_EQ(object_active, upper);
  pointer(230, 150);
  scene_iterate();
  EXPECT_EQ(lower->x, 130);
  EXPECT_EQ(lower->y, 70);
  k->table.key_move_modifier = 0;
  button(false);
  scene_iterate();
  // without the key, a press in the body raises and activates but does not drag
  press_at(150, 150);
  EXPECT_EQ(object_active, lower);
  EXPECT_EQ(list_index(lower), list_index(taskbar) - 1);
  pointer(170, 170);
  scene_iterate();
  EXPECT_EQ(lower->x, 130);
}

TEST_F(InputTest, TaskbarEntriesHideShowAndActivate) {
  object* a = window_at(7, 100, 100, 100, 50, HEADER);
  object* b = window_at(8, 300, 100, 100, 50, HEADER);
  object* c = window_at(9, 500, 100, 100, 50, HEADER);
  ASSERT_EQ(taskbar_entry_width, 256);
  ASSERT_EQ(object_active, c);
  int y = 768 - 10;

  click_at(2 * 256 + 10, y);  // the active window's entry hides it
  EXPECT_FALSE(object_flags(c) & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(object_active, b);

  uint64_t c_index = list_index(c);
  click_at(2 * 256 + 10, y);  // shown again, activated, not raised
  EXPECT_TRUE(object_flags(c) & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(object_active, c);
  EXPECT_EQ(list_index(c), c_index);

  click_at(10, y);  // a shown window that is not active: activated and raised
  EXPECT_EQ(object_active, a);
  EXPECT_EQ(list_index(a), list_index(taskbar) - 1);

  click_at(3 * 256 + 10, y);  // past the last entry: nothing, and the taskbar is not activated
  EXPECT_EQ(object_active, a);
}

TEST_F(InputTest, PressOnAnEmptyTaskbarActivatesTheTaskbar) {
  click_at(100, 768 - 10);
  EXPECT_EQ(object_active, taskbar);
}

// The row is rebuilt after input in each iteration: a press can reach the entry of a window
// freed in the previous iteration. That record must not be brought back to life.
TEST_F(InputTest, EntryOfAWindowFreedSinceTheLastRebuildIsNotActedOn) {
  window_open(7, 100, 50);
  object* gone = window_open(8, 100, 50);
  taskbar_refresh_request();
  pointer(256 + 10, 768 - 10);
  scene_iterate();
  ASSERT_EQ(taskbar_entry_count, 2u);
  kernel->hook_release_task(8);
  scene_iterate();  // hidden, so freed in one pass
  ASSERT_EQ(object_flags(gone), 0);
  button(true);
  scene_iterate();
  EXPECT_EQ(object_flags(gone), 0);
  EXPECT_NE(object_active, gone);
  EXPECT_EQ(taskbar_entry_count, 1u);
}

struct hover_case {
  int x;
  int y;
  bool hovered;
};

TEST_F(InputTest, ElementContainsItsRightAndBottomEdgesButNotItsLeftAndTop) {
  const char text[] = "{\"button\":{\"x\":9,\"y\":4,\"width\":20,\"height\":20,\"value\":\"B\"}}";
  object* w = window_at(7, 100, 100, 100, 50, text);
  element_label* b = reinterpret_cast<element_label*>(object_elements(w));
  ASSERT_EQ(b->rectangle.type, ELEMENT_TYPE_BUTTON);
  ASSERT_EQ(b->rectangle.x, 10);
  ASSERT_EQ(b->rectangle.y, 5);
  const hover_case cases[] = {
      {110, 105, false}, {111, 106, true}, {130, 125, true},  {131, 125, false},
      {130, 126, false}, {120, 115, true}, {111, 105, false}, {110, 106, false},
  };
  for (const hover_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    pointer(c.x, c.y);
    scene_iterate();
    EXPECT_EQ((b->rectangle.flags & ELEMENT_FLAG_HOVER) != 0, c.hovered);
    // the body is redrawn in the hover colour (row 2 of the button, clear of its text)
    EXPECT_EQ(pixel_at(w, 12, 6), c.hovered ? 0xFF404040u : 0xFF303030u);
  }
}

TEST_F(InputTest, ElementUnderAnotherWindowIsNotHovered) {
  const char text[] = "{\"button\":{\"x\":9,\"y\":4,\"width\":20,\"height\":20,\"value\":\"B\"}}";
  object* w = window_at(7, 100, 100, 100, 50, text);
  window_at(8, 115, 90, 50, 50, HEADER);  // covers the button's middle
  element_label* b = reinterpret_cast<element_label*>(object_elements(w));
  pointer(120, 115);
  scene_iterate();
  EXPECT_FALSE(b->rectangle.flags & ELEMENT_FLAG_HOVER);
}

// Window with controls at object x 179 (close), 159 (maximize), 139 (minimize), y 0, 20 x 20.
TEST_F(InputTest, ReleaseOverACloseControlClosesTheTaskOfTheWindowUnderThePointer) {
  window_at(7, 100, 300, 198, 98, CONTROLS);
  object* b = window_at(8, 500, 300, 198, 98, CONTROLS);
  press_at(150, 350);  // in the first window's body
  pointer(b->x + 185, b->y + 10);
  scene_iterate();
  button(false);
  scene_iterate();
  ASSERT_EQ(k->closed_tasks.size(), 1u);
  EXPECT_EQ(k->closed_tasks[0], 8u);
}

TEST_F(InputTest, ReleaseOverMinimizeHidesTheWindowAndActivatesAnother) {
  object* a = window_at(7, 100, 300, 198, 98, CONTROLS);
  object* b = window_at(8, 500, 300, 198, 98, CONTROLS);
  press_at(b->x + 145, b->y + 10);
  button(false);
  input_handle();
  uint16_t flags = object_flags(b);
  EXPECT_FALSE(flags & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(flags & (OBJECT_FLAG_FLUSH | OBJECT_FLAG_RECOMPOSE),
            OBJECT_FLAG_FLUSH | OBJECT_FLAG_RECOMPOSE);
  EXPECT_EQ(object_active, a);
  EXPECT_TRUE(taskbar_refresh);
  EXPECT_TRUE(k->closed_tasks.empty());
}

TEST_F(InputTest, MaximizeAndButtonsWithoutIdDoNothingWhenClicked) {
  const char text[] =
      "{\"management\":2,\"button\":{\"x\":9,\"y\":30,\"width\":40,\"height\":20,\"value\":\"B\"}}";
  object* w = window_at(7, 100, 300, 198, 98, text);
  click_at(w->x + 185, w->y + 10);  // maximize, in the first slot
  click_at(w->x + 20, w->y + 40);   // the button
  EXPECT_TRUE(object_flags(w) & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(w->width, 200);
  EXPECT_TRUE(k->closed_tasks.empty());
  EXPECT_EQ(object_active, w);
}

// Window at (100, 300), 200 x 100: button id 5 at (10, 60), 40 x 20; button without id at
// (60, 60); menu options "File" id 1 at x 1..36 and "Edit" id 2 at x 37..74 (y 21..40), whose
// submenu has the rows "Copy" id 21 and "Cut" without id. A submenu opened from "Edit" stands at
// (137, 341): rows of 16 from there.
constexpr char ACTIVATING[] =
    "{\"button\":{\"x\":9,\"y\":59,\"width\":40,\"height\":20,\"value\":\"B\",\"id\":5},"
    "\"button\":{\"x\":59,\"y\":59,\"width\":40,\"height\":20,\"value\":\"N\"},"
    "\"menu\":{\"option\":{\"value\":\"File\",\"id\":1},\"option\":{\"value\":\"Edit\",\"id\":2,"
    "\"submenu\":{\"option\":{\"value\":\"Copy\",\"id\":21},\"option\":{\"value\":\"Cut\"}}}}}";

struct activation_case {
  const char* name;
  bool open_submenu;  // click "Edit" first
  int press_x;
  int press_y;
  int release_x;
  int release_y;
  int16_t id;  // 0: no element message
  uint8_t type;
};

TEST_F(InputTest, ReleaseOnThePressedElementSendsItsIdToTheOwner) {
  const activation_case cases[] = {
      {"button with id", false, 130, 370, 135, 375, 5, ELEMENT_TYPE_BUTTON},
      {"released off the button", false, 130, 370, 160, 370, 0, 0},
      {"pressed off the button", false, 160, 370, 130, 370, 0, 0},
      {"button without id", false, 180, 370, 180, 370, 0, 0},
      {"option without submenu", false, 110, 330, 110, 330, 1, ELEMENT_TYPE_MENU_OPTION},
      {"option with a submenu", false, 150, 330, 150, 330, 0, 0},
      {"submenu row", true, 150, 345, 150, 345, 21, ELEMENT_TYPE_SUBMENU_OPTION},
      {"submenu row without id", true, 150, 361, 150, 361, 0, 0},
      {"from one row to the next", true, 150, 345, 150, 361, 0, 0},
  };
  for (const activation_case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    object* w = window_at(7, 100, 300, 198, 98, ACTIVATING);
    if (c.open_submenu) click_at(150, 330);
    press_at(c.press_x, c.press_y);
    pointer(c.release_x, c.release_y);
    scene_iterate();
    button(false);
    scene_iterate();
    if (c.id == 0) {
      EXPECT_TRUE(k->messages.empty());
      continue;
    }
    ASSERT_EQ(k->messages.size(), 1u);
    EXPECT_EQ(k->messages[0].task_id, w->pid);
    uint8_t expected[64] = {};
    expected[24] = MESSAGE_TYPE_ELEMENT;
    expected[25] = uint8_t(c.id);
    expected[26] = uint8_t(uint16_t(c.id) >> 8);
    expected[27] = c.type;
    EXPECT_EQ(std::memcmp(k->messages[0].bytes, expected, 64), 0);
  }
}

// The press and release still do everything they did before: the button's window is raised and
// activated by the press, and a release on an option without submenu shows nothing.
TEST_F(InputTest, ActivationLeavesThePressAndReleaseActionsAsTheyWere) {
  object* w = window_at(7, 100, 300, 198, 98, ACTIVATING);
  window_at(8, 500, 300, 198, 98, HEADER);
  std::vector<object*> before = scene_list();
  click_at(130, 370);
  EXPECT_EQ(object_active, w);
  EXPECT_EQ(list_index(w), list_index(taskbar) - 1);
  click_at(110, 330);
  ASSERT_EQ(k->messages.size(), 2u);
  EXPECT_EQ(scene_list().size(), before.size());
  for (object* o : scene_list()) {
    bool shown_submenu = (object_flags(o) & (OBJECT_FLAG_MENU | OBJECT_FLAG_VISIBLE)) ==
                         (OBJECT_FLAG_MENU | OBJECT_FLAG_VISIBLE);
    EXPECT_FALSE(shown_submenu);
  }
}

// The owner ends between press and release: its window is freed, and nothing is sent for it.
TEST_F(InputTest, NoElementMessageForAWindowReleasedSincePress) {
  window_at(7, 100, 300, 198, 98, ACTIVATING);
  press_at(130, 370);
  scene_task_end(7);
  button(false);
  scene_iterate();
  EXPECT_TRUE(k->messages.empty());
}

// Option "000000" is 60 wide (48 + 12); the submenu's widest row is 150 (138 + 12), six rows.
constexpr char MENU[] =
    "{\"menu\":{\"option\":{\"value\":\"000000\",\"submenu\":{"
    "\"option\":{\"value\":\"WWWWWWWWWW0\"},\"option\":{\"value\":\"a\"},"
    "\"option\":{\"value\":\"b\"},\"option\":{\"value\":\"c\"},"
    "\"option\":{\"value\":\"d\"},\"option\":{\"value\":\"e\"}}}}}";

struct submenu_case {
  int window_x;
  int window_y;
  int pointer_x;  // over the option: x 1..60 and y 21..40 of the window
  int pointer_y;
  int submenu_x;
  int submenu_y;
};

TEST_F(InputTest, SubmenuOpensBelowItsOptionAndStaysOnTheScreen) {
  const submenu_case cases[] = {
      {100, 100, 111, 124, 101, 141},   // below the option, from its left edge
      {999, 9, 1010, 33, 874, 50},      // option at x 1000..1060, bottom 50: moved left
      {999, 719, 1010, 743, 874, 650},  // bottom 760: above the taskbar, 768 - (22 + 96)
      {-40, 719, 5, 743, 0, 650},       // left edge off the screen: at x 0
  };
  for (const submenu_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_x << ", " << c.window_y);
    SetUp();
    object* r = window_at(7, c.window_x, c.window_y, 100, 60, MENU);
    const auto* option = reinterpret_cast<const element_option*>(object_elements(r));
    ASSERT_EQ(option->rectangle.width, 60);
    object* s = object_find_by_id(option->submenu_id);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->width, 150);
    ASSERT_EQ(s->height, 96);
    press_at(c.pointer_x, c.pointer_y);
    object* active = object_active;
    button(false);
    input_handle();
    EXPECT_EQ(s->x, c.submenu_x);
    EXPECT_EQ(s->y, c.submenu_y);
    EXPECT_EQ(object_flags(s) & (OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH),
              OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH);
    EXPECT_EQ(list_index(s), list_index(taskbar) - 1);
    EXPECT_EQ(object_active, active);
    EXPECT_FALSE(taskbar_refresh);
  }
}

TEST_F(InputTest, PressOnAShownSubmenuHidesItAndChangesNothingElse) {
  object* r = window_at(7, 100, 100, 100, 60, MENU);
  click_at(111, 124);
  object* s =
      object_find_by_id(reinterpret_cast<const element_option*>(object_elements(r))->submenu_id);
  ASSERT_TRUE(object_flags(s) & OBJECT_FLAG_VISIBLE);
  scene_iterate(2);
  std::vector<object*> order = scene_list();
  object* active = object_active;
  press_at(s->x + 20, s->y + 5);
  EXPECT_FALSE(object_flags(s) & OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(object_active, active);
  EXPECT_EQ(scene_list(), order);
}

// A task ends while its window is being dragged: the main loop frees the window; nothing acts on
// the freed record afterwards, and keys no longer reach the task.
TEST_F(InputTest, TaskEndingDuringADragLeavesNothingActingOnTheFreedWindow) {
  object* w = window_at(7, 100, 50, 298, 98, HEADER);
  press_at(120, 60);
  ASSERT_EQ(header_drag, 1);
  ASSERT_EQ(object_selected, w);
  ASSERT_EQ(object_active, w);
  pointer(125, 65);
  scene_iterate();
  ASSERT_EQ(w->x, 105);
  kernel->hook_release_task(7);
  // The pointer keeps moving with the button held: the window is let go, hidden, then freed
  // (the pass after the hide still sees the flush of the last move).
  for (int i = 1; i <= 3; i++) {
    pointer(125 + i, 65 + i);
    scene_iterate();
    EXPECT_EQ(w->x, 105);
  }
  ASSERT_EQ(object_flags(w), 0);
  EXPECT_EQ(object_selected, nullptr);
  EXPECT_NE(object_active, w);
  int16_t x = w->x;
  int16_t y = w->y;
  pointer(200, 200);
  scene_iterate();
  EXPECT_EQ(w->x, x);
  EXPECT_EQ(w->y, y);
  EXPECT_EQ(object_flags(w), 0);
  k->keys.push_back(65);
  scene_iterate();
  for (const test_kernel_message& m : k->messages) EXPECT_NE(m.task_id, 7u);
}

// A window that is active while hidden is freed without a new choice of active object.
TEST_F(InputTest, TaskEndingWithItsHiddenWindowActiveGetsNoKeyMessage) {
  object* w = window_open(7, 100, 50);
  ASSERT_EQ(object_active, w);
  scene_task_end(7);
  ASSERT_EQ(object_flags(w), 0);
  EXPECT_NE(object_active, w);
  k->keys.push_back(65);
  scene_iterate();
  for (const test_kernel_message& m : k->messages) EXPECT_NE(m.task_id, 7u);
}

}  // namespace
