// A kernel of our own in miniature, embedding the core as docs/porting.md describes: our table,
// our pages and framebuffer, a wallpaper from our storage, a client window made from a second
// thread, a few main-loop iterations driven by hand, the screen written to a PNG, and the end of
// the run with every page back. Usage: embed OUT.png
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "png_store.h"
#include "tessera.h"

namespace {

constexpr uint16_t SCREEN_WIDTH = 640;
constexpr uint16_t SCREEN_HEIGHT = 480;
constexpr uint64_t SYSTEM_TASK = 1;
constexpr uint64_t CLIENT_TASK = 2;
constexpr uint16_t CLIENT_WIDTH = 240;  // content size; the window is 2 pixels larger each way
constexpr uint16_t CLIENT_HEIGHT = 120;
constexpr uint32_t SQUARE_COLOR = 0xFF3070C0;
constexpr int ITERATIONS = 5;

tessera::kernel_interface table;
uint64_t hook_entries[4];
tessera::storage_record storage[1];
std::vector<uint32_t> screen(uint64_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
std::vector<uint8_t> wallpaper_file;  // 512 bytes of our storage header, then the TGA
std::atomic<uint64_t> pages_in_use;
thread_local uint64_t task_id = SYSTEM_TASK;
// Task records: every task shares our one address space (bit 2 of byte 82), so the core hands
// clients its own page addresses and never calls memory_share.
uint8_t task_record[128];

void* alloc_pages(uint64_t pages) {
  void* address = std::aligned_alloc(tessera::PAGE_BYTES, pages * tessera::PAGE_BYTES);
  if (!address) return nullptr;
  std::memset(address, 0, pages * tessera::PAGE_BYTES);
  pages_in_use += pages;
  return address;
}

uint64_t release_pages(void* address, uint64_t pages) {
  std::free(address);
  pages_in_use -= pages;
  return 0;
}

void sleep_ms(uint64_t amount) {  // virtual time: microtime counts milliseconds slept
  __atomic_fetch_add(&table.microtime, amount, __ATOMIC_RELAXED);
}

uint64_t current_task_id() {
  return task_id;
}
uint8_t* current_task_record() {
  return task_record;
}
uint64_t exec_program(const char*, uint64_t, uint64_t, uint64_t) {
  return 0;
}  // no programs
uint32_t rtc() {
  return 12 << 16 | 30 << 8;
}  // 12:30:00
uint16_t no_key() {
  return 0;
}
uint64_t send_message(uint64_t, const void*) {
  return 0;
}  // nobody reads messages
uint64_t close_task(uint64_t) {
  return 0;
}

// A type-2 TGA of the screen's size, 32 bits, a vertical gradient. The y origin is the screen
// height, which makes the core read the top row first (y origin 0 would mean bottom row first).
void wallpaper_make() {
  wallpaper_file.assign(tessera::STORAGE_HEADER_BYTES + 18, 0);
  uint8_t* header = wallpaper_file.data() + tessera::STORAGE_HEADER_BYTES;
  header[2] = 2;
  header[10] = uint8_t(SCREEN_HEIGHT), header[11] = uint8_t(SCREEN_HEIGHT >> 8);
  header[12] = uint8_t(SCREEN_WIDTH), header[13] = uint8_t(SCREEN_WIDTH >> 8);
  header[14] = uint8_t(SCREEN_HEIGHT), header[15] = uint8_t(SCREEN_HEIGHT >> 8);
  header[16] = 32;
  for (uint32_t y = 0; y < SCREEN_HEIGHT; y++) {
    uint8_t shade = uint8_t(64 + y * 128 / SCREEN_HEIGHT);
    for (uint32_t x = 0; x < SCREEN_WIDTH; x++)
      wallpaper_file.insert(wallpaper_file.end(), {shade, uint8_t(shade / 2), 0x20, 0xFF});
  }
}

tessera::storage_file load_file(uint64_t, const char* name, uint64_t length) {
  if (length != 13 || std::memcmp(name, "wallpaper.tga", 13) != 0) return {};  // no cursor
  return {reinterpret_cast<uint64_t>(wallpaper_file.data()), 0,
          wallpaper_file.size() - tessera::STORAGE_HEADER_BYTES};
}

void table_fill() {
  table.time_sleep = sleep_ms;
  table.memory_alloc_page = alloc_pages;
  table.memory_release_page = release_pages;
  table.task_id_current = current_task_id;
  table.task_current = current_task_record;
  table.exec = exec_program;
  table.framebuffer_base_address = reinterpret_cast<uint64_t>(screen.data());
  table.framebuffer_width_pixel = SCREEN_WIDTH;
  table.framebuffer_height_pixel = SCREEN_HEIGHT;
  table.framebuffer_scanline_byte = uint32_t(SCREEN_WIDTH) * 4;
  storage[0].load = load_file;
  table.storage_base_address = reinterpret_cast<uint64_t>(storage);
  table.time_rtc = rtc;
  table.keyboard_key_read = no_key;
  table.hook_table = reinterpret_cast<uint64_t>(hook_entries);
  table.ipc_send = send_message;
  table.task_close = close_task;
  task_record[tessera::TASK_RECORD_FLAGS_OFFSET] = tessera::TASK_RECORD_FLAG_SHARED_SPACE;
}

// The client's side, on a thread of its own as task 2: a window with a header, a close control
// and a label; a square painted into its content; a flush.
char window_text[] = R"({"header": "Embedded", "management": 1,
    "label": {"x": 8, "y": 24, "width": 200, "height": 20, "value": "a client window"}})";

void client_task() {
  task_id = CLIENT_TASK;
  client_descriptor window{};
  window.width = CLIENT_WIDTH;
  window.height = CLIENT_HEIGHT;
  window.properties = reinterpret_cast<uint64_t>(window_text);
  table.hook_create(&window);
  if (!window.id) return;
  // Pixels cover the whole window with its frame, rows of window.width (content + 2) pixels.
  auto* pixels = reinterpret_cast<uint32_t*>(window.base_address);
  for (uint32_t y = 60; y < 110; y++)
    for (uint32_t x = 20; x < 90; x++) pixels[y * window.width + x] = SQUARE_COLOR;
  table.hook_flush(window.id);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: embed OUT.png\n");
    return 2;
  }
  table_fill();
  wallpaper_make();
  tessera::kernel = &table;  // the core's table; system_entry would set it and never return
  tessera::system_init();
  std::printf("pages in use after start-up: %llu\n", (unsigned long long)pages_in_use.load());
  std::thread(client_task).join();
  std::printf("pages in use with the window: %llu\n", (unsigned long long)pages_in_use.load());
  for (int i = 0; i < ITERATIONS; i++) tessera::main_loop_iterate();
  bool written = png_store(argv[1], screen.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
  tessera::system_end();
  std::printf("pages in use after the end: %llu\n", (unsigned long long)pages_in_use.load());
  return written && pages_in_use == 0 ? 0 : 1;
}
