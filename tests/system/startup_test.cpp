// Start-up and the first iterations on the test kernel: the system's four objects, their order
// and ids, and a first iteration that paints the whole screen.
#include <gtest/gtest.h>

#include "support/test_kernel.h"
#include "system/screen.h"

namespace {

constexpr uint16_t WIDTH = 640;
constexpr uint16_t HEIGHT = 480;

test_kernel& started(uint16_t width, uint16_t height, uint16_t cursor_width = 12,
                     uint16_t cursor_height = 20) {
  test_kernel& k = test_kernel_start(width, height);
  test_kernel_add_default_files(width, height, cursor_width, cursor_height);
  system_init();
  return k;
}

std::string name_of(const object* o) {
  return std::string(reinterpret_cast<const char*>(o->name), o->name_length);
}

TEST(Startup, SystemObjectsInOrder) {
  test_kernel& k = started(WIDTH, HEIGHT);
  constexpr uint16_t FIXED = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FIXED_XY | OBJECT_FLAG_FIXED_Z;
  struct expected_object {
    object* o;
    int16_t y;
    uint16_t width;
    uint16_t height;
    uint16_t flags;  // flush and the element flags left aside
    const char* name;
  };
  const expected_object expected[] = {
      {workbench, 0, WIDTH, HEIGHT, FIXED, "{workbench}"},
      {overlay, 0, 320, 180, FIXED, ""},
      {taskbar, HEIGHT - 22, WIDTH, 22, FIXED | OBJECT_FLAG_TOP_LAYER, "{taskbar}"},
      {cursor, 0, 12, 20,
       OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FIXED_Z | OBJECT_FLAG_POINTER_TRANSPARENT, ""},
  };
  ASSERT_EQ(object_list_count, 4u);
  for (uint64_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const expected_object& e = expected[i];
    ASSERT_NE(e.o, nullptr);
    EXPECT_EQ(object_list[i], e.o);
    EXPECT_EQ(e.o->id, i + 1);
    EXPECT_EQ(e.o->x, 0);
    EXPECT_EQ(e.o->y, e.y);
    EXPECT_EQ(e.o->width, e.width);
    EXPECT_EQ(e.o->height, e.height);
    EXPECT_EQ(e.o->flags & ~OBJECT_FLAG_FLUSH, e.flags | OBJECT_FLAG_EXIST);
    EXPECT_EQ(name_of(e.o), e.name);
    EXPECT_NE(e.o->base_address, nullptr);
  }
  EXPECT_TRUE(workbench->flags & OBJECT_FLAG_FLUSH);
  EXPECT_FALSE(cursor->flags & OBJECT_FLAG_FLUSH);
  EXPECT_EQ(object_active, cursor);
  EXPECT_EQ(own_task_id, 1u);
  EXPECT_EQ(zone_count, 0u);
  EXPECT_EQ(screen_flags, 0);
  EXPECT_EQ(k.exec_calls, std::vector<std::string>{"debug"});
  for (uint64_t i = 0; i < uint64_t(WIDTH) * 22; i++) ASSERT_EQ(taskbar->base_address[i], 0u);
  for (uint16_t y = 0; y < 20; y++)
    for (uint16_t x = 0; x < 12; x++)
      ASSERT_EQ(cursor->base_address[y * 12 + x], test_cursor_pixel(x, y)) << x << ", " << y;
}

TEST(Startup, SizesFollowTheScreenAndTheCursorImage) {
  struct size_case {
    uint16_t width;
    uint16_t height;
    uint16_t cursor_width;
    uint16_t cursor_height;
  };
  const size_case cases[] = {{800, 600, 16, 24}, {1024, 768, 12, 20}, {640, 480, 1, 1}};
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    started(c.width, c.height, c.cursor_width, c.cursor_height);
    EXPECT_EQ(taskbar->y, c.height - 22);
    EXPECT_EQ(cursor->width, c.cursor_width);
    EXPECT_EQ(cursor->height, c.cursor_height);
    EXPECT_EQ(cursor->id, 4u);
  }
}

// The whole screen is one dirty zone in the first iteration: every framebuffer pixel is the
// wallpaper's, with the cursor blended over it at (0, 0) and whatever the overlay, the taskbar
// and the build line hold painted by the same rule.
TEST(Startup, FirstIterationPaintsTheWholeScreen) {
  test_kernel& k = started(WIDTH, HEIGHT);
  main_loop_iterate();
  EXPECT_EQ(k.sleeps, 1u);
  EXPECT_EQ(zone_count, 0u);
  EXPECT_EQ(screen_flags & SCREEN_FLAG_DIRTY, 0);
  for (uint16_t y = 0; y < HEIGHT; y++)
    for (uint16_t x = 0; x < WIDTH; x++)
      if (!in_build_line(x, y)) {
        ASSERT_EQ(workbench->base_address[y * WIDTH + x], test_wallpaper_pixel(x, y))
            << x << ", " << y;
      }
  EXPECT_TRUE(screen_matches(k.framebuffer));

  // Rows that only the desktop covers show the wallpaper exactly.
  for (uint16_t x = 0; x < WIDTH; x++)
    ASSERT_EQ(k.framebuffer[300 * WIDTH + x], test_wallpaper_pixel(x, 300)) << x;
}

TEST(Startup, CursorBlendsOverWhatLiesBelow) {
  test_kernel& k = started(WIDTH, HEIGHT);
  main_loop_iterate();
  // Everything below the cursor as this iteration left it, painted without the cursor.
  object_flags_clear(cursor, OBJECT_FLAG_VISIBLE);
  std::vector<uint32_t> below = screen_expected();
  object_flags_set(cursor, OBJECT_FLAG_VISIBLE);
  for (uint16_t y = 0; y < 20; y++)
    for (uint16_t x = 0; x < 12; x++) {
      uint32_t under = below[y * WIDTH + x];
      uint32_t source = test_cursor_pixel(x, y);
      uint32_t alpha = source >> 24;
      uint32_t expected = alpha == 0xFF ? source : alpha == 0 ? under : color_blend(under, source);
      ASSERT_EQ(k.framebuffer[y * WIDTH + x], expected) << x << ", " << y;
    }
}

TEST(Startup, SecondIterationPaintsAgainThenTheFlagsAreClear) {
  test_kernel& k = started(WIDTH, HEIGHT);
  main_loop_iterate();
  EXPECT_TRUE(workbench->flags & OBJECT_FLAG_RECOMPOSE);
  std::fill(k.framebuffer.begin(), k.framebuffer.end(), 0u);
  main_loop_iterate();
  EXPECT_TRUE(screen_matches(k.framebuffer));
  EXPECT_FALSE(workbench->flags & (OBJECT_FLAG_RECOMPOSE | OBJECT_FLAG_FLUSH));
}

// Each file is loaded before the object that shows it is created: the wallpaper right after the
// stores, the cursor once the desktop, the overlay and the taskbar stand.
struct load_seen {
  std::string name;
  uint64_t objects;
};
std::vector<load_seen> loads_seen;
storage_load_function kernel_load;

storage_file load_recorded(uint64_t root, const char* name, uint64_t length) {
  loads_seen.push_back({std::string(name, length), object_list_count});
  return kernel_load(root, name, length);
}

TEST(Startup, FilesAreLoadedBeforeTheirObjects) {
  test_kernel& k = test_kernel_start(WIDTH, HEIGHT);
  test_kernel_add_default_files(WIDTH, HEIGHT);
  kernel_load = k.storage[k.table.storage_root_id].load;
  k.storage[k.table.storage_root_id].load = load_recorded;
  loads_seen.clear();
  system_init();
  const load_seen expected[] = {{"wallpaper.tga", 0}, {"cursor.tga", 3}};
  ASSERT_EQ(loads_seen.size(), std::size(expected));
  for (uint64_t i = 0; i < std::size(expected); i++) {
    EXPECT_EQ(loads_seen[i].name, expected[i].name);
    EXPECT_EQ(loads_seen[i].objects, expected[i].objects) << expected[i].name;
  }
}

// The overlay is the iteration's first step: it shows the object count from before the flag
// pass frees a released window later in the same iteration.
TEST(Startup, OverlayShowsTheCountBeforeThisIterationsReleases) {
  constexpr uint64_t LINE_4 = 48 * 320;
  constexpr uint64_t LINE_5 = 64 * 320;
  test_kernel& k = started(WIDTH, HEIGHT);
  test_kernel_set_task(9);
  object_create(100, 100, 10, 10, OBJECT_FLAG_RELEASE);
  test_kernel_set_task(1);
  k.table.mouse_x = 5;  // a moved pointer redraws the overlay
  main_loop_iterate();
  ASSERT_EQ(object_list_count, 4u);
  std::vector<uint32_t> drawn(overlay->base_address + LINE_4, overlay->base_address + LINE_5);

  object_create(100, 100, 10, 10, 0);  // five objects, as when the overlay was drawn
  overlay_refresh();
  EXPECT_EQ(drawn,
            std::vector<uint32_t>(overlay->base_address + LINE_4, overlay->base_address + LINE_5));
}

TEST(Startup, TwiceInOneProcess) {
  started(WIDTH, HEIGHT);
  main_loop_iterate();
  object_create(5, 5, 5, 5, OBJECT_FLAG_VISIBLE);
  zone_insert(0, 0, 10, 10, nullptr);
  screen_flags = SCREEN_FLAG_DIRTY;

  // Once more on the same kernel: every global starts again.
  system_init();
  EXPECT_EQ(object_list_count, 4u);
  EXPECT_EQ(object_id_last, 4u);
  EXPECT_EQ(zone_count, 0u);
  EXPECT_EQ(screen_flags, 0);
  EXPECT_EQ(object_list[3], cursor);
  EXPECT_EQ(object_list[4], nullptr);

  // And on a fresh kernel, as the next test would.
  test_kernel& k = started(800, 600);
  EXPECT_EQ(cursor->id, 4u);
  EXPECT_EQ(screen_width, 800);
  main_loop_iterate();
  EXPECT_TRUE(screen_matches(k.framebuffer));
}

}  // namespace
