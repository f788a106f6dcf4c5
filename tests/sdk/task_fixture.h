// The hosted kernel with the core on it, in virtual time, for tests of client tasks: programs
// are registered, start-up runs (and starts "debug"), and the test drives main-loop iterations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hosted/kernel.h"
#include "tessera.h"

using namespace tessera;

class task_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh kernel in virtual time, then start-up (which starts "debug").
  static void start();
  static void iterate(int count);
  static uint64_t exec(const char* name);
  // The client windows of `task`, bottom first (submenu windows included).
  static std::vector<object*> windows_of(uint64_t task);
  static uint64_t object_count();
  static uint32_t screen_pixel(int x, int y);
};

// The debug window as start-up shows it on the 1024 x 768 screen: 300 x 180 content, centred.
constexpr int DEBUG_WINDOW_X = 361;
constexpr int DEBUG_WINDOW_Y = 293;
constexpr int DEBUG_WINDOW_WIDTH = 302;
constexpr int DEBUG_WINDOW_HEIGHT = 182;
constexpr uint64_t DEBUG_TASK = 2;  // the first client task

// Iterations from the end of a task to its objects being freed: a window flushed just before is
// painted in two passes, then hidden, then freed (one iteration each), and an object that stands
// right after one freed in the same pass waits for the next pass.
constexpr int ITERATIONS_TO_FREE = 8;
