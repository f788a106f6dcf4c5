// The in-process kernel's services and its start. Start reading at test_kernel_start.
#include "support/test_kernel.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The kernel that every service below works on; null before the first start and after a stop.
test_kernel* current;

void* heap_take(uint64_t bytes) {
  void* address = std::aligned_alloc(PAGE_BYTES, bytes);
  std::memset(address, 0, bytes);
  return address;
}

void heap_give(void* address, uint64_t) {
  std::free(address);
}

// Client tasks (threads) call into the kernel at the same time as the main loop: the page
// accounting and the logs are kept under one lock.
std::mutex kernel_mutex;

struct task_record {
  uint8_t bytes[128];
};
// One record and id per thread, so that client threads can act as different tasks at once. A
// thread that never calls test_kernel_set_task has id 1 and an all-zero record.
thread_local task_record thread_task;
thread_local uint64_t thread_task_id = 1;

void* alloc_page(uint64_t pages) {
  // Runs before the lock is taken: kernel_mutex is not recursive, so a callback that released
  // pages under it would deadlock.
  if (current->before_alloc) current->before_alloc(pages);
  std::lock_guard<std::mutex> hold(kernel_mutex);
  // With a limit of 10 and 8 pages in use, a request for 2 succeeds and one for 3 gets null,
  // leaving the accounting unchanged.
  if (pages == 0 || current->pages_in_use + pages > current->page_limit) return nullptr;
  void* address = current->pages.take(pages * PAGE_BYTES);
  current->pages_in_use += pages;
  current->allocations[address] = pages;
  // Atomic because the core reaches the table directly through `kernel`, without this lock.
  __atomic_fetch_sub(&current->table.page_available, pages, __ATOMIC_RELAXED);
  return address;
}

uint64_t release_page(void* address, uint64_t pages) {
  std::lock_guard<std::mutex> hold(kernel_mutex);
  auto found = current->allocations.find(address);
  if (found == current->allocations.end()) {
    test_kernel_misuse("memory_release_page of an address never allocated");
    return 0;
  }
  uint64_t held = found->second;
  // A wrong count is reported, but the whole allocation still goes back by its recorded size:
  // releasing 3 of 4 pages takes 4 off the accounting.
  if (held != pages) test_kernel_misuse("memory_release_page with another page count");
  current->pages_in_use -= held;
  __atomic_fetch_add(&current->table.page_available, held, __ATOMIC_RELAXED);
  current->allocations.erase(found);
  current->pages.give(address, held * PAGE_BYTES);
  return 1;
}

// Client tasks are threads in one address space, so nothing needs mapping: the request is logged
// and the same address serves both sides.
void* share(uint64_t space, void* address, uint64_t pages) {
  std::lock_guard<std::mutex> hold(kernel_mutex);
  current->shares.push_back({space, address, pages});
  return address;
}

// Returns at once; only the table's clock moves on, so tests do not wait in real time.
void sleep(uint64_t amount) {
  current->sleeps++;
  __atomic_fetch_add(&current->table.microtime, amount, __ATOMIC_RELAXED);
}

uint64_t task_id() {
  return thread_task_id;
}
uint8_t* task_record_address() {
  return thread_task.bytes;
}

uint64_t exec(const char* name, uint64_t length, uint64_t, uint64_t) {
  std::lock_guard<std::mutex> hold(kernel_mutex);
  // Built from pointer and length, so the name needs no terminator.
  current->exec_calls.emplace_back(name, length);
  return 0;
}

uint32_t rtc() {
  return current->rtc;
}

uint16_t key_read() {
  // 0 stands for an empty queue, so a queued key of 0 would look the same.
  if (current->keys.empty()) return 0;
  uint16_t key = current->keys.front();
  current->keys.pop_front();
  return key;
}

uint64_t ipc_send(uint64_t task, const void* message) {
  std::lock_guard<std::mutex> hold(kernel_mutex);
  test_kernel_message m{task, {}};
  // Copies a fixed 64 bytes, so the caller's message must be at least that long.
  std::memcpy(m.bytes, message, sizeof m.bytes);
  current->messages.push_back(m);
  return 1;
}

uint64_t task_close(uint64_t task) {
  std::lock_guard<std::mutex> hold(kernel_mutex);
  // Only logged: the task's objects stay until a test calls the release hook itself.
  current->closed_tasks.push_back(task);
  return 1;
}

storage_file load(uint64_t, const char* name, uint64_t length) {
  auto found = current->files.find(std::string(name, length));
  if (found == current->files.end()) return {0, 0, 0};
  // The content follows a zeroed header, while the size returned counts the content alone: a
  // 100-byte file gives an image of STORAGE_HEADER_BYTES + 100 bytes and a size of 100.
  std::vector<uint8_t> image(STORAGE_HEADER_BYTES, 0);
  image.insert(image.end(), found->second.begin(), found->second.end());
  // Moving the image keeps its heap buffer, and so does later growth of `loaded`, so addresses
  // handed out stay valid until the kernel is stopped.
  current->loaded.push_back(std::move(image));
  return {reinterpret_cast<uint64_t>(current->loaded.back().data()), 0, found->second.size()};
}

}  // namespace

test_kernel& test_kernel_start(uint16_t width, uint16_t height) {
  // Frees the previous kernel with its leftover pages, so references to it from an earlier start
  // are dead from here on.
  test_kernel_stop();
  current = new test_kernel();
  test_kernel& k = *current;
  // A user with its own page source replaces this after the start and before any allocation, since
  // pages must return to the source they came from.
  k.pages = {heap_take, heap_give};
  std::memset(&k.table, 0, sizeof k.table);
  k.framebuffer.assign(uint64_t(width) * height, 0);
  k.table.time_sleep = sleep;
  k.table.memory_alloc_page = alloc_page;
  k.table.memory_release_page = release_page;
  k.table.memory_share = share;
  // The count shown to the core, separate from page_limit, which alone decides whether an
  // allocation fails.
  k.table.page_available = 1u << 20;
  k.table.task_count = 1;
  k.table.task_id_current = task_id;
  k.table.task_current = task_record_address;
  k.table.exec = exec;
  // The table holds a raw address, so the framebuffer must not be resized after this.
  k.table.framebuffer_base_address = reinterpret_cast<uint64_t>(k.framebuffer.data());
  k.table.framebuffer_width_pixel = width;
  k.table.framebuffer_height_pixel = height;
  k.table.framebuffer_scanline_byte = uint32_t(width) * 4;
  std::memset(k.storage, 0, sizeof k.storage);
  // Only record 1 can load, matching the root id set below.
  k.storage[1].load = load;
  k.table.storage_base_address = reinterpret_cast<uint64_t>(k.storage);
  k.table.storage_root_id = 1;
  k.table.time_rtc = rtc;
  k.table.keyboard_key_read = key_read;
  std::memset(k.hook_table_entries, 0, sizeof k.hook_table_entries);
  k.table.hook_table = reinterpret_cast<uint64_t>(k.hook_table_entries);
  k.table.ipc_send = ipc_send;
  k.table.task_close = task_close;
  kernel = &k.table;
  test_kernel_set_task(1);
  return k;
}

test_kernel& test_kernel_current() {
  return *current;
}

void test_kernel_stop() {
  if (!current) return;
  // Pages the test never released are still in the map and go back here, whatever their source.
  for (auto& [address, pages] : current->allocations)
    current->pages.give(address, pages * PAGE_BYTES);
  delete current;
  current = nullptr;
}

void test_kernel_set_task(uint64_t id, uint8_t record_flags) {
  thread_task_id = id;
  // Clears the whole record first, so flags from an earlier call do not carry over to the new
  // task.
  std::memset(thread_task.bytes, 0, sizeof thread_task.bytes);
  // The task's id also serves as its memory space.
  std::memcpy(thread_task.bytes + TASK_RECORD_SPACE_OFFSET, &id, sizeof id);
  thread_task.bytes[TASK_RECORD_FLAGS_OFFSET] = record_flags;
}

std::vector<uint8_t> test_tga(uint16_t width, uint16_t height,
                              const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;
  file[10] = 1;  // any non-zero y origin: top row first
  // Sizes are little-endian: a width of 1024 (0x0400) is stored as 0x00, 0x04.
  file[12] = uint8_t(width);
  file[13] = uint8_t(width >> 8);
  file[14] = uint8_t(height);
  file[15] = uint8_t(height >> 8);
  file[16] = 32;
  for (uint32_t p : pixels) {
    // Lowest byte first, which puts 0xAARRGGBB in the file as B, G, R, A.
    file.push_back(uint8_t(p));
    file.push_back(uint8_t(p >> 8));
    file.push_back(uint8_t(p >> 16));
    file.push_back(uint8_t(p >> 24));
  }
  return file;
}

uint32_t test_wallpaper_pixel(uint16_t x, uint16_t y) {
  // Bits 8 and 9 of x go into the red channel, so columns 256 apart differ: (600, 5) gives
  // 0xFF200558. Rows 256 apart look the same.
  return 0xFF000000u | uint32_t(y & 0xFF) << 8 | (x & 0xFF) | uint32_t((x >> 8) & 0x3) << 20;
}

uint32_t test_cursor_pixel(uint16_t x, uint16_t y) {
  // opaque in column 0, transparent in every third column, translucent elsewhere
  uint32_t alpha = x == 0 ? 0xFF : (x % 3 == 0 ? 0x00 : 0x80);
  // The row is OR-ed into the low byte 0x40, so rows 0 to 63 stay distinct: (1, 5) gives
  // 0x80C08045.
  return alpha << 24 | 0x00C08040u | uint32_t(y);
}

void test_kernel_add_default_files(uint16_t width, uint16_t height, uint16_t cursor_width,
                                   uint16_t cursor_height) {
  std::vector<uint32_t> wallpaper(uint64_t(width) * height);
  for (uint16_t y = 0; y < height; y++)
    for (uint16_t x = 0; x < width; x++)
      wallpaper[uint64_t(y) * width + x] = test_wallpaper_pixel(x, y);
  // Stored in the current kernel, so this must follow test_kernel_start; a second call replaces
  // both files.
  current->files["wallpaper.tga"] = test_tga(width, height, wallpaper);
  std::vector<uint32_t> arrow(uint64_t(cursor_width) * cursor_height);
  for (uint16_t y = 0; y < cursor_height; y++)
    for (uint16_t x = 0; x < cursor_width; x++)
      arrow[uint64_t(y) * cursor_width + x] = test_cursor_pixel(x, y);
  current->files["cursor.tga"] = test_tga(cursor_width, cursor_height, arrow);
}
