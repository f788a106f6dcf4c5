// Scripts for the headless front end: one command per line, '#' starts a comment. The whole file
// is read and checked before anything runs, so a bad line stops the run before its first frame.
// The commands are a table in script.cpp:
//   frames N | move X Y | down | up | movekey on|off | key CODE | exec NAME | clock HH:MM:SS |
//   screenshot FILE.png | expect-pixel X Y 0xAARRGGBB
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/kernel_interface.h"

using namespace tessera;

constexpr int HOST_SCRIPT_MAX_VALUES = 3;

struct host_script_step {
  uint32_t line;
  uint32_t command;  // row of the command table
  uint64_t values[HOST_SCRIPT_MAX_VALUES];
  std::string text;  // the program name or file name
};

struct host_script {
  std::string file;
  std::vector<host_script_step> steps;
};

// What a script acts on: the screen it checks positions against, the main loop and the kernel.
struct host_script_target {
  uint16_t width;
  uint16_t height;
  void (*iterate)();  // one main-loop iteration
  kernel_interface* table;
  const uint32_t* framebuffer;
};

// Reads `path`; on failure `error` holds one line ("FILE:LINE: reason").
bool host_script_load(const std::string& path, uint16_t width, uint16_t height, host_script& script,
                      std::string& error);
bool host_script_parse(const std::string& text, const std::string& file, uint16_t width,
                       uint16_t height, host_script& script, std::string& error);

// The command of a parsed step ("frames", "move", ...), for runners of scripts outside this
// process (the QEMU driver).
const char* host_script_command_name(const host_script_step& step);

// Runs every step: 0 when all ran, 1 when an expect line failed, 2 when a file could not be
// written. Failures are reported on stderr.
int host_script_run(const host_script& script, const host_script_target& target);
