// Whole frames through the real core: start-up on the benchmark kernel with the
// built-in wallpaper and cursor at 1920 x 1080, then one main-loop iteration per benchmark
// iteration. What changes between iterations is the benchmark's: nothing, the pointer, the
// overlay's figures, or the whole screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/files.h"
#include "support/test_kernel.h"
#include "tessera.h"

using namespace tessera;

namespace {

constexpr uint16_t FRAME_WIDTH = 1920;
constexpr uint16_t FRAME_HEIGHT = 1080;

// The pointer walks a box on the desktop, clear of the overlay and the taskbar, so that every
// step moves it (and its two cursor zones) without hovering anything.
constexpr uint16_t POINTER_LEFT = 400;
constexpr uint16_t POINTER_TOP = 250;
constexpr uint16_t POINTER_SPAN_X = 500;
constexpr uint16_t POINTER_SPAN_Y = 400;
constexpr uint16_t POINTER_STEP_X = 7;
constexpr uint16_t POINTER_STEP_Y = 5;

// A point of the desktop that nothing covers, where the first frame must show the wallpaper.
constexpr uint16_t WALLPAPER_PROBE_X = 200;
constexpr uint16_t WALLPAPER_PROBE_Y = 500;

// Start-up, then one iteration, which paints the first frame: every benchmark starts from a
// settled screen. False when that frame does not show the wallpaper (start-up did not load it).
bool frame_start() {
  test_kernel& k = test_kernel_start(FRAME_WIDTH, FRAME_HEIGHT);
  // The wallpaper is painted in floating point, pixel by pixel: it is made once per process.
  static const std::vector<uint8_t> wallpaper = assets_wallpaper_tga(FRAME_WIDTH, FRAME_HEIGHT);
  static const std::vector<uint8_t> arrow = assets_cursor_tga();
  k.files["wallpaper.tga"] = wallpaper;
  k.files["cursor.tga"] = arrow;
  k.table.mouse_x = POINTER_LEFT;
  k.table.mouse_y = POINTER_TOP;
  system_init();
  main_loop_iterate();
  uint32_t probe = k.framebuffer[uint64_t(WALLPAPER_PROBE_Y) * FRAME_WIDTH + WALLPAPER_PROBE_X];
  return probe ==
         assets_wallpaper_pixel(WALLPAPER_PROBE_X, WALLPAPER_PROBE_Y, FRAME_WIDTH, FRAME_HEIGHT);
}

// What happens before iteration n.
using frame_change = void (*)(uint64_t n);

void frame_idle(uint64_t) {}

void frame_pointer_moves(uint64_t n) {
  __atomic_store_n(&kernel->mouse_x, uint16_t(POINTER_LEFT + n * POINTER_STEP_X % POINTER_SPAN_X),
                   __ATOMIC_RELAXED);
  __atomic_store_n(&kernel->mouse_y, uint16_t(POINTER_TOP + n * POINTER_STEP_Y % POINTER_SPAN_Y),
                   __ATOMIC_RELAXED);
}

// The overlay's timed redraw alone: a pointer move redraws it too, so this is the share of a
// pointer frame that is not the cursor's.
void frame_overlay_refresh(uint64_t) {
  __atomic_fetch_add(&kernel->microtime, OVERLAY_REFRESH_PERIOD, __ATOMIC_RELAXED);
}

// The desktop asks for a repaint of its whole area: every object on screen is composed again.
void frame_full_screen(uint64_t) {
  object_flags_set(workbench, OBJECT_FLAG_FLUSH);
}

// The time per iteration is the time per frame; items are frames.
void frame(benchmark::State& state, frame_change change) {
  if (!frame_start()) {
    state.SkipWithError("the first frame does not show the wallpaper");
    return;
  }
  uint64_t n = 1;
  for (auto _ : state) {
    change(n++);
    main_loop_iterate();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(frame, idle, frame_idle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frame, pointer_moves, frame_pointer_moves)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frame, overlay_refresh, frame_overlay_refresh)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frame, full_screen, frame_full_screen)->Unit(benchmark::kMicrosecond);
