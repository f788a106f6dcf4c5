// The live front ends, sdl (sdl.cpp: a window on the host's display) and vnc (vnc.cpp: VNC
// viewers and browsers), and the run they share: the kernel in real time and the core on the
// calling thread, with the front end polled between main-loop iterations. The front end thus
// reads the framebuffer only while the core is not writing it, and needs no lock of its own.
// Between iterations the system sleeps in the front end's own wait for input (hosted/clock.h), so
// a still desktop costs next to nothing. SIGINT and SIGTERM end the run cleanly. Start reading
// at live_run.
#pragma once

#include <functional>
#include <string>

#include "host/frontend/frame_diff.h"
#include "host/frontend/input_queue.h"
#include "host/options.h"

// The exit status of a front end that cannot run: no display for sdl, a VNC or page port taken
// or no password off loopback for vnc, a screenshot that cannot be written (as for the headless
// front end).
constexpr int LIVE_CANNOT_START = 2;

// How often a live front end shows what changed on the screen.
constexpr int LIVE_FRAMES_PER_SECOND = 60;

struct live_frontend {
  // What is running and how to reach it: printed as one line once the run is ready (and Ctrl-C
  // is caught), so whoever waits for the line may connect, or interrupt, right away.
  std::string announcement;
  // Takes the front end's events (input, new connections); false ends the run.
  std::function<bool()> poll;
  // Shows what changed on the screen (framebuffer: host_framebuffer()) within the area the
  // core's flushes copied since the last call.
  std::function<void(const frame_rect& flushed)> present;
  // Waits up to timeout_ms for the front end's input, or until poke is called from another
  // thread; true when cut short (host_clock_sleeper).
  std::function<bool(uint64_t timeout_ms)> wait;
  std::function<void()> poke;
  // The queue that poll fills, whose moves the run times to the frame that shows them.
  input_queue* input;
};

// Set to anything in the environment, this makes a live run print one line of figures on
// stderr when it ends: main-loop iterations and frames shown per second, how many sleeps input
// or a task cut short, and the time from a move of the pointer arriving to the frame that shows
// it (50th and 90th percentile, and the longest).
constexpr const char* LIVE_STATS_VARIABLE = "TESSERA_LIVE_STATS";

// The live front ends. Each runs until its window is closed, or SIGINT / SIGTERM, and returns
// the exit status.
int sdl_run(const host_options& options);
int vnc_run(const host_options& options);

// True when a display is named (DISPLAY or WAYLAND_DISPLAY) and SDL can open it.
bool sdl_display_available();

// No --frontend given: sdl when a display is available, otherwise vnc.
int live_run_default(const host_options& options);

// Starts the kernel for `options` (real time), runs start-up and then main-loop iterations with
// `frontend` polled after each, until poll says stop or a SIGINT / SIGTERM arrives. Writes
// --screenshot at the end when given. Returns the exit status: 0, or LIVE_CANNOT_START when
// the kernel could not start or the screenshot could not be written.
int live_run(const host_options& options, const live_frontend& frontend);
