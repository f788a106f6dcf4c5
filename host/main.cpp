// tessera: the core on the hosted kernel. Reads the command line (options.cpp) and hands it to
// the chosen front end, or draws an interface preview.
#include <cstdio>
#include <cstring>

#include "apps/programs.h"
#include "host/apps.h"
#include "host/frontend/frontend.h"
#include "host/frontend/live.h"
#include "host/options.h"
#include "host/preview.h"
#include "tessera_version.h"

namespace {

struct frontend_row {
  const char* name;
  int (*run)(const host_options& options);
};

constexpr frontend_row FRONTENDS[] = {
    {"headless", headless_run},
    {"sdl", sdl_run},
    {"vnc", vnc_run},
};

// Without --frontend, the options of a headless run (--script, --frames, --screenshot) choose
// it; otherwise sdl when a display is available, else vnc.
int run_frontend(const host_options& options) {
  if (options.frontend.empty()) {
    bool headless = !options.script.empty() || options.frames >= 0 || !options.screenshot.empty();
    return headless ? headless_run(options) : live_run_default(options);
  }
  const char* name = options.frontend.c_str();
  for (const frontend_row& row : FRONTENDS) {
    if (std::strcmp(row.name, name) == 0) return row.run(options);
  }
  std::fprintf(stderr, "tessera: unknown front end '%s'\n", name);
  return 2;
}

int run_preview(const host_options& options) {
  return preview_run(options.preview.c_str(), options.width, options.height,
                     options.screenshot.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  apps_register();
  host_options options;
  std::string error;
  if (!host_options_parse(argc, argv, options, error)) {
    std::fprintf(stderr, "tessera: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(HOST_USAGE, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tessera %s\n", TESSERA_VERSION_STRING);
    return 0;
  }
  return options.preview.empty() ? run_frontend(options) : run_preview(options);
}
