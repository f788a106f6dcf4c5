// The real-time run of the live front ends: see live.h.
#include "host/frontend/live.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "host/png.h"
#include "hosted/kernel.h"
#include "tessera.h"

namespace {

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

  using clock_type = std::chrono::steady_clock;
  constexpr auto frame_time = std::chrono::microseconds(1000000 / LIVE_FRAMES_PER_SECOND);
  auto next_frame = clock_type::now();
  while (!interrupted.load() && frontend.poll()) {
    main_loop_iterate();
    if (clock_type::now() >= next_frame) {
      frontend.present();
      next_frame = clock_type::now() + frame_time;
    }
  }
  catch_signals(SIG_DFL);

  bool shot =
      options.screenshot.empty() || png_write(options.screenshot.c_str(), host_framebuffer(),
                                              options.width, options.height, false);
  host_kernel_stop();
  return shot ? 0 : LIVE_CANNOT_START;
}
