// The real-time run of the live front ends: see live.h.
#include "host/frontend/live.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/stop.h"
#include "hosted/clock.h"
#include "hosted/kernel.h"
#include "script/png.h"
#include "tessera.h"

using namespace tessera;

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto LIVE_FRAME_TIME = std::chrono::microseconds(1000000 / LIVE_FRAMES_PER_SECOND);
constexpr size_t LIVE_LATENCY_SAMPLES = size_t{1} << 20;  // moves measured, at most

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void on_signal(int) {
  interrupted.store(true);
}

void catch_signals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Frames are shown when the core flushed one, at most LIVE_FRAMES_PER_SECOND times a second.
struct live_pace {
  clock_type::time_point started = clock_type::now();
  clock_type::time_point next_frame = started;
  uint64_t shown_flush = UINT64_MAX;  // framebuffer_flush_count at the last frame shown
  uint64_t frames = 0;
  std::vector<uint32_t> latencies_us;
};

uint64_t ms_until(clock_type::time_point when) {
  auto left = when - clock_type::now();
  if (left <= clock_type::duration::zero()) return 0;
  return uint64_t(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// A flushed frame waits at most until it may be shown; the overlay's timed redraw comes once
// microtime has passed its refresh time.
uint64_t live_longest_sleep(const live_pace& pace) {
  uint64_t longest = UINT64_MAX;
  if (framebuffer_flush_count != pace.shown_flush) longest = ms_until(pace.next_frame);
  uint64_t now = kernel_read(kernel->microtime);
  uint64_t overlay_due = overlay_next_refresh + 1;
  return std::min(longest, overlay_due > now ? overlay_due - now : 0);
}

void live_show(const live_frontend& frontend, live_pace* pace) {
  clock_type::time_point now = clock_type::now();
  if (framebuffer_flush_count == pace->shown_flush || now < pace->next_frame) return;
  flushed_area a = framebuffer_flushed;
  framebuffer_flushed = {};
  frontend.present(
      frame_rect{a.left, a.top, uint32_t(a.right - a.left), uint32_t(a.bottom - a.top)});
  pace->shown_flush = framebuffer_flush_count;
  pace->next_frame = now + LIVE_FRAME_TIME;
  pace->frames++;
  input_queue_shown(frontend.input, clock_type::now(), &pace->latencies_us);
  if (pace->latencies_us.size() > LIVE_LATENCY_SAMPLES)
    pace->latencies_us.resize(LIVE_LATENCY_SAMPLES);
}

// Nearest rank, in milliseconds; 0 without samples.
double percentile_ms(const std::vector<uint32_t>& sorted, size_t percent) {
  if (sorted.empty()) return 0;
  size_t rank = (sorted.size() * percent + 99) / 100;
  return sorted[std::max<size_t>(rank, 1) - 1] / 1000.0;
}

void live_report(live_pace* pace) {
  if (!std::getenv(LIVE_STATS_VARIABLE)) return;
  double seconds = std::chrono::duration<double>(clock_type::now() - pace->started).count();
  host_clock_counts counts = host_clock_sleep_counts();
  std::vector<uint32_t>& moves = pace->latencies_us;
  std::sort(moves.begin(), moves.end());
  std::fprintf(stderr,
               "tessera: live stats: %.1f s, %.1f iterations/s, %.1f frames shown/s, %llu sleeps "
               "cut short by input or tasks; pointer to present over %zu moves: p50 %.1f ms, "
               "p90 %.1f ms, max %.1f ms\n",
               seconds, double(counts.sleeps) / seconds, double(pace->frames) / seconds,
               static_cast<unsigned long long>(counts.woken), moves.size(),
               percentile_ms(moves, 50), percentile_ms(moves, 90), percentile_ms(moves, 100));
}

// Iterations until the front end or a signal ends the run; the system sleeps in the front
// end's wait.
void live_loop(const live_frontend& frontend) {
  live_pace pace;
  host_clock_set_sleeper(
      {frontend.wait, frontend.poke, [&pace] { return live_longest_sleep(pace); }});
  while (!interrupted.load() && frontend.poll()) {
    main_loop_iterate();
    live_show(frontend, &pace);
  }
  host_clock_set_sleeper({});
  live_report(&pace);
}

}  // namespace

int live_run(const host_options& options, const live_frontend& frontend) {
  host_kernel_config config;
  config.width = options.width;
  config.height = options.height;
  config.assets_dir = options.assets;
  kernel = host_kernel_start(config);
  if (!kernel) return LIVE_CANNOT_START;

  interrupted.store(false);
  catch_signals(on_signal);
  // A browser or viewer that goes away mid-send must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  system_init();
  std::printf("tessera: %s\n", frontend.announcement.c_str());
  std::fflush(stdout);
  live_loop(frontend);
  catch_signals(SIG_DFL);

  bool shot =
      options.screenshot.empty() || png_write(options.screenshot.c_str(), host_framebuffer(),
                                              options.width, options.height, false);
  return host_run_end(shot ? 0 : LIVE_CANNOT_START);
}
