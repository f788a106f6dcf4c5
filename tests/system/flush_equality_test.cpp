// The flush copies only what composition painted: after every iteration of a long random session
// (pointer moves and hovers, presses, header drags, windows opening, repainting and closing, the
// overlay's timed redraws) the framebuffer, with padded lines, must equal the double buffer.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "service/window_scene.h"

namespace {

constexpr uint16_t WIDTH = 640;
constexpr uint16_t HEIGHT = 400;
constexpr uint64_t STRIDE = WIDTH + 7;  // pixels per framebuffer line, padding included
constexpr uint32_t PADDING = 0x5A5A5A5A;
constexpr char HEADER[] = "{\"header\":\"Random\"}";
constexpr uint64_t FIRST_TASK = 100;
constexpr int ITERATIONS = 1500;

struct session {
  explicit session(test_kernel& kernel_in_test) : k(kernel_in_test) {}
  test_kernel& k;
  std::mt19937 random{4243};
  std::vector<uint64_t> tasks;  // of the windows still open
  uint64_t next_task = FIRST_TASK;

  int below(int n) { return int(random() % uint32_t(n)); }

  // Random colours, a third opaque, a third transparent, a third translucent, in runs.
  void pixels_paint(object* o) {
    uint32_t alpha = 0;
    for (uint64_t i = 0; i < uint64_t(o->width) * o->height; i++) {
      if (i % 16 == 0) alpha = std::array<uint32_t, 3>{0, 0xFF, 1 + uint32_t(below(254))}[below(3)];
      o->base_address[i] = alpha << 24 | (random() & 0x00FFFFFF);
    }
  }
  void flush_as_client(object* o) {
    test_kernel_set_task(o->pid);
    kernel->hook_flush(o->id);
    test_kernel_set_task(SYSTEM_TASK);
  }
  void window_open_somewhere() {
    object* o =
        window_open(next_task, uint16_t(40 + below(300)), uint16_t(30 + below(200)), HEADER);
    if (!o) return;
    tasks.push_back(next_task++);
    o->x = int16_t(below(WIDTH) - 60);
    o->y = int16_t(below(HEIGHT) - 40);
    pixels_paint(o);
    flush_as_client(o);
  }
  object* window_any() {
    if (tasks.empty()) return nullptr;
    uint64_t task = tasks[uint64_t(below(int(tasks.size())))];
    for (object* o : scene_list())
      if (o->pid == task) return o;
    return nullptr;
  }
  void window_close_any() {
    if (tasks.empty()) return;
    uint64_t i = uint64_t(below(int(tasks.size())));
    kernel->hook_release_task(tasks[i]);
    tasks.erase(tasks.begin() + int64_t(i));
  }
  void pointer(int x, int y) {
    k.table.mouse_x = uint16_t(x < 0 ? 0 : x >= WIDTH ? WIDTH - 1 : x);
    k.table.mouse_y = uint16_t(y < 0 ? 0 : y >= HEIGHT ? HEIGHT - 1 : y);
  }
  // Onto a window's header, pressed: the next moves drag it.
  void grab_any() {
    object* o = window_any();
    if (!o) return;
    pointer(o->x + 12, o->y + 6);
    k.table.mouse_status = 1;
  }
  void act() {
    switch (below(8)) {
      case 0:
        window_open_somewhere();
        break;
      case 1:
        window_close_any();
        break;
      case 2:
        grab_any();
        break;
      case 3:
        k.table.mouse_status ^= 1;
        break;
      case 4:
        k.table.microtime += OVERLAY_REFRESH_PERIOD;
        break;
      case 5:
        if (object* o = window_any()) {
          pixels_paint(o);
          flush_as_client(o);
        }
        break;
      case 6:
        pointer(below(WIDTH), below(HEIGHT));
        break;
      default:
        pointer(k.table.mouse_x + below(61) - 30, k.table.mouse_y + below(41) - 20);
        break;
    }
  }
};

// The first differing pixel as "x, y", or an empty text when the screen equals the double buffer
// and the padding is untouched.
std::string screen_difference(const std::vector<uint32_t>& framebuffer) {
  for (uint64_t y = 0; y < HEIGHT; y++) {
    for (uint64_t x = 0; x < STRIDE; x++) {
      uint32_t expected = x < WIDTH ? double_buffer[y * WIDTH + x] : PADDING;
      if (framebuffer[y * STRIDE + x] != expected)
        return std::to_string(x) + ", " + std::to_string(y);
    }
  }
  return "";
}

TEST(FlushEquality, FramebufferEqualsTheDoubleBufferAfterEveryIteration) {
  test_kernel& k = test_kernel_start(WIDTH, HEIGHT);
  test_kernel_add_default_files(WIDTH, HEIGHT);
  std::vector<uint32_t> framebuffer(STRIDE * HEIGHT, PADDING);
  k.table.framebuffer_base_address = reinterpret_cast<uint64_t>(framebuffer.data());
  k.table.framebuffer_scanline_byte = STRIDE * 4;
  system_init();
  session s{k};
  for (int i = 0; i < ITERATIONS; i++) {
    s.act();
    scene_iterate();
    ASSERT_EQ(screen_difference(framebuffer), "") << "iteration " << i;
  }
  EXPECT_GT(s.next_task, FIRST_TASK + 20);  // the session opened windows, and many
}

}  // namespace
