// Scripts for the headless front end and the QEMU driver: one command per line, '#' starts a
// comment. The whole file is read and checked before anything runs, so a bad line stops the run
// before its first frame. The commands are a table in script.cpp:
//   frames N | move X Y | down | up | movekey on|off | key CODE | key NAME | type TEXT |
//   exec NAME | clock HH:MM:SS | screenshot FILE.png | expect-pixel X Y 0xAARRGGBB
// A `key NAME` line is read as the key code the name stands for; a `type` line keeps its text,
// the rest of the line, each character of which is one key press.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/kernel_interface.h"

constexpr uint64_t HOST_FRAMES_MAX = 1000000000;  // of a frames line, and of --frames
constexpr int HOST_SCRIPT_MAX_VALUES = 3;
// A type line's characters: the reference kernel's key queue holds 64 keys, so one line never
// overflows a kernel's queue before the next frames line lets the keys be read.
constexpr size_t HOST_SCRIPT_TYPE_MAX = 64;

struct host_script_step {
  uint32_t line;
  uint32_t command;  // row of the command table
  uint64_t values[HOST_SCRIPT_MAX_VALUES];
  std::string text;  // the program name, the file name or the text a type line types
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
  tessera::kernel_interface* table;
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
