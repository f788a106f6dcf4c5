/*
 * Simulates a kernel in ordinary process memory. bench_kernel_start drops the previous instance,
 * builds a new one, fills its function table and publishes it through `kernel`. The table's
 * functions get no context argument, so those that need state reach it through `current`, which
 * must be set before they are called. Calls with nothing to simulate return fixed values.
 */
#include "bench/bench_kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t BENCH_TASK_ID = 1;
constexpr uint64_t BENCH_PAGES_AVAILABLE = uint64_t(1) << 20;

bench_kernel* current;

void* alloc_page(uint64_t pages) {
  if (pages == 0) return nullptr;
  void* address = std::aligned_alloc(PAGE_BYTES, pages * PAGE_BYTES);
  if (!address) return nullptr;
  std::memset(address, 0, pages * PAGE_BYTES);
  current->allocations[address] = pages;
  current->table.page_available -= pages;
  return address;
}

// The caller's page count is ignored in favour of the one recorded at allocation. An unknown
// address, null or a second release finds no entry and returns 0 with page_available unchanged.
uint64_t release_page(void* address, uint64_t) {
  auto found = current->allocations.find(address);
  if (found == current->allocations.end()) return 0;
  current->table.page_available += found->second;
  current->allocations.erase(found);
  std::free(address);
  return 1;
}

void* share(uint64_t, void* address, uint64_t) {
  return address;
}

// One count per sleep, as a kernel whose loop sleeps one tick per iteration would show it.
void sleep(uint64_t amount) {
  current->table.microtime += amount;
}

uint64_t task_id() {
  return BENCH_TASK_ID;
}
uint8_t* task_record_address() {
  return current->task_record;
}

uint64_t exec(const char*, uint64_t, uint64_t, uint64_t) {
  return 0;
}
uint32_t rtc() {
  return 0;
}
uint16_t key_read() {
  return 0;
}
uint64_t ipc_send(uint64_t, const void*) {
  return 1;
}
uint64_t task_close(uint64_t) {
  return 1;
}

// The file's bytes follow a zeroed header of STORAGE_HEADER_BYTES, which the returned size leaves
// out. Each load makes a new copy.
storage_file load(uint64_t, const char* name, uint64_t length) {
  auto found = current->files.find(std::string(name, length));
  if (found == current->files.end()) return {0, 0, 0};
  std::vector<uint8_t> image(STORAGE_HEADER_BYTES, 0);
  image.insert(image.end(), found->second.begin(), found->second.end());
  // Growing `loaded` moves the inner vectors but not their heap buffers, so addresses handed out
  // earlier stay valid until the next start.
  current->loaded.push_back(std::move(image));
  return {reinterpret_cast<uint64_t>(current->loaded.back().data()), 0, found->second.size()};
}

void table_fill(bench_kernel& k, uint16_t width, uint16_t height) {
  kernel_interface& t = k.table;
  t.time_sleep = sleep;
  t.memory_alloc_page = alloc_page;
  t.memory_release_page = release_page;
  t.memory_share = share;
  t.page_available = BENCH_PAGES_AVAILABLE;
  t.task_count = 1;
  t.task_id_current = task_id;
  t.task_current = task_record_address;
  t.exec = exec;
  t.framebuffer_base_address = reinterpret_cast<uint64_t>(k.framebuffer.data());
  t.framebuffer_width_pixel = width;
  t.framebuffer_height_pixel = height;
  t.framebuffer_scanline_byte = uint32_t(width) * 4;
  t.storage_base_address = reinterpret_cast<uint64_t>(k.storage);
  t.storage_root_id = 1;
  t.time_rtc = rtc;
  t.keyboard_key_read = key_read;
  t.hook_table = reinterpret_cast<uint64_t>(k.hook_table_entries);
  t.ipc_send = ipc_send;
  t.task_close = task_close;
}

}  // namespace

bench_kernel& bench_kernel_start(uint16_t width, uint16_t height) {
  if (current) {
    // The map holds bare addresses, so deleting the instance would not free the pages. References
    // from an earlier start dangle after this.
    for (auto& [address, pages] : current->allocations) std::free(address);
    delete current;
  }
  current = new bench_kernel();  // value-initialised: the table and the records start zeroed
  bench_kernel& k = *current;
  std::memcpy(k.task_record + TASK_RECORD_SPACE_OFFSET, &BENCH_TASK_ID, sizeof BENCH_TASK_ID);
  k.storage[1].load = load;
  // Sized before table_fill, which stores the buffer's address; resizing it later could leave the
  // table pointing at freed memory.
  k.framebuffer.assign(uint64_t(width) * height, 0);
  table_fill(k, width, height);
  kernel = &k.table;
  return k;
}
