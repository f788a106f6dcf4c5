// The kernel table and the start and stop of the hosted kernel. Start reading at
// host_kernel_start.
#include "hosted/kernel.h"

#include <cstring>
#include <vector>

#include "hosted/scheduler.h"

using namespace tessera;

namespace {

// Room for the core's fixed stores, a few full-screen buffers of the system and clients, and
// many small windows; the pool is reserved virtually, pages cost only once written.
constexpr uint64_t KERNEL_POOL_BASE_PAGES = 65536;  // 256 MiB
constexpr uint64_t KERNEL_POOL_SCREENS = 8;
constexpr uint64_t KERNEL_HOOK_TABLE_ENTRIES = 8;

kernel_interface table;
uint64_t hook_table_entries[KERNEL_HOOK_TABLE_ENTRIES];
std::vector<uint32_t> framebuffer;

void fill_services() {
  table.time_sleep = host_scheduler_sleep;
  table.memory_alloc_page = host_memory_alloc_page;
  table.memory_release_page = host_memory_release_page;
  table.memory_share = host_memory_share;
  table.task_id_current = host_task_id_current;
  table.task_current = host_task_current;
  table.exec = host_exec;
  table.time_rtc = host_clock_rtc;
  table.keyboard_key_read = host_input_key_read;
  table.ipc_send = host_ipc_send;
  table.task_close = host_task_close;
}

void fill_screen(uint16_t width, uint16_t height) {
  framebuffer.assign(uint64_t(width) * height, 0);
  table.framebuffer_base_address = reinterpret_cast<uint64_t>(framebuffer.data());
  table.framebuffer_width_pixel = width;
  table.framebuffer_height_pixel = height;
  table.framebuffer_scanline_byte = uint32_t(width) * 4;
}

}  // namespace

// A kernel whose programs would not end stays as it is: a new one cannot start under them.
kernel_interface* host_kernel_start(const host_kernel_config& config) {
  if (!host_kernel_stop().empty()) return nullptr;
  std::memset(&table, 0, sizeof table);
  std::memset(hook_table_entries, 0, sizeof hook_table_entries);
  table.hook_table = reinterpret_cast<uint64_t>(hook_table_entries);
  fill_services();
  fill_screen(config.width, config.height);

  uint64_t screen_pages = pages_for_bytes(uint64_t(config.width) * config.height * 4);
  if (!host_memory_start(KERNEL_POOL_BASE_PAGES + KERNEL_POOL_SCREENS * screen_pages,
                         &table.page_available)) {
    return nullptr;
  }
  host_storage_start(config.assets_dir, config.width, config.height);
  table.storage_base_address = reinterpret_cast<uint64_t>(host_storage_records());
  table.storage_root_id = HOST_STORAGE_ROOT;
  host_clock_start(config.virtual_time, config.clock, &table.microtime);
  host_scheduler_start(config.virtual_time, &table.microtime);
  host_input_start(&table);
  host_tasks_start(&table);
  host_programs_start();
  return &table;
}

// Client tasks are asked to end and waited for before anything they may still use goes away.
std::vector<std::string> host_kernel_stop() {
  host_programs_refuse();
  host_tasks_close_all();
  host_scheduler_release_all();
  std::vector<std::string> running = host_programs_join();
  if (!running.empty()) return running;
  host_tasks_stop();
  host_storage_stop();
  host_memory_stop();
  return running;
}

kernel_interface* host_kernel_table() {
  return &table;
}

uint32_t* host_framebuffer() {
  return framebuffer.data();
}
