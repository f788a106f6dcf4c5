/*
 * Boots a fresh hosted kernel for each test and stops it afterwards; in between, the helpers step
 * the main loop and read the object list and framebuffer directly.
 */
#include "task_fixture.h"

#include <cstring>

#include "apps/programs.h"
#include "host/apps.h"
#include "test_programs.h"

void task_fixture::SetUp() {
  // Registration precedes start() because start-up already launches a program.
  apps_register();
  test_programs_register();
  start();
}

void task_fixture::start() {
  host_kernel_config config;
  config.virtual_time = true;
  kernel = host_kernel_start(config);
  ASSERT_NE(kernel, nullptr);
  system_init();
}

void task_fixture::TearDown() {
  host_kernel_stop();
}

void task_fixture::iterate(int count) {
  for (int i = 0; i < count; i++) main_loop_iterate();
}

uint64_t task_fixture::exec(const char* name) {
  return kernel_read(kernel->exec)(name, std::strlen(name), 0, 0);
}

std::vector<object*> task_fixture::windows_of(uint64_t task) {
  std::vector<object*> found;
  for (uint64_t i = 0; i < object_list_count; i++) {
    // Null slots are skipped; list order is kept.
    if (object_list[i] && object_list[i]->pid == task) found.push_back(object_list[i]);
  }
  return found;
}

uint64_t task_fixture::object_count() {
  return object_list_count;
}

uint32_t task_fixture::screen_pixel(int x, int y) {
  // Row-major: on a 1024-wide screen, (361, 293) is index 293 * 1024 + 361 = 300393.
  return host_framebuffer()[uint64_t(y) * kernel->framebuffer_width_pixel + uint64_t(x)];
}
