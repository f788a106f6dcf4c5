// The headless front end: no window, virtual time, the core driven one main-loop iteration at a
// time by the script and --frames, the screen written as PNG. The same command gives the same
// files, byte for byte.
#include <cstdio>

#include "host/frontend/frontend.h"
#include "host/stop.h"
#include "hosted/kernel.h"
#include "script/png.h"
#include "script/script.h"
#include "tessera.h"

using namespace tessera;

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tessera: %s\n", message.c_str());
  return 2;
}

}  // namespace

int headless_run(const host_options& options) {
  host_script script;
  std::string error;
  if (!options.script.empty() &&
      !host_script_load(options.script, options.width, options.height, script, error)) {
    return fail(error);
  }
  host_kernel_config config;
  config.width = options.width;
  config.height = options.height;
  config.assets_dir = options.assets;
  config.virtual_time = true;
  config.clock = options.clock;
  kernel = host_kernel_start(config);
  if (!kernel) return 2;
  system_init();

  host_script_target target{options.width, options.height, main_loop_iterate, kernel,
                            host_framebuffer()};
  int status = host_script_run(script, target);
  int64_t frames = options.frames >= 0 ? options.frames : (options.script.empty() ? 1 : 0);
  for (int64_t i = 0; status == 0 && i < frames; i++) main_loop_iterate();
  if (status == 0 && !options.screenshot.empty() &&
      !png_write(options.screenshot.c_str(), host_framebuffer(), options.width, options.height,
                 false)) {
    status = 2;
  }
  return host_run_end(status);
}
