// The interface preview: the core's own create hook runs on a small in-process kernel (pages from
// the C heap, one client task that shares the system's address space), then the window and its
// submenu windows are copied side by side into one picture. Start at preview_run.
#include "host/preview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/object/object.h"
#include "host/png.h"
#include "interface/interface.h"
#include "kernel/kernel_interface.h"
#include "service/hooks.h"

namespace {

constexpr uint64_t PREVIEW_TASK_ID = 2;  // the client; the system itself would be 1
constexpr uint32_t SUBMENU_GAP = 4;      // transparent columns before each submenu window

// The kernel the preview runs on: only what object creation and the create hook ask for.
struct preview_kernel {
  kernel_interface table{};
  uint8_t task_record[128]{};
  std::vector<void*> pages;
};

preview_kernel* current;

void* preview_alloc(uint64_t count) {
  if (count == 0) return nullptr;
  void* pages = std::aligned_alloc(PAGE_BYTES, count * PAGE_BYTES);
  if (!pages) return nullptr;
  std::memset(pages, 0, count * PAGE_BYTES);
  current->pages.push_back(pages);
  return pages;
}

// The create hook gives back the pages of its copy of the interface text.
uint64_t preview_release(void* pages, uint64_t) {
  auto held = std::find(current->pages.begin(), current->pages.end(), pages);
  if (held == current->pages.end()) return 0;
  current->pages.erase(held);
  std::free(pages);
  return 1;
}

uint64_t preview_task_id() {
  return PREVIEW_TASK_ID;
}
uint8_t* preview_task() {
  return current->task_record;
}

void preview_kernel_start(preview_kernel& k) {
  current = &k;
  k.table.memory_alloc_page = preview_alloc;
  k.table.memory_release_page = preview_release;
  k.table.task_id_current = preview_task_id;
  k.table.task_current = preview_task;
  k.task_record[TASK_RECORD_FLAGS_OFFSET] = TASK_RECORD_FLAG_SHARED_SPACE;
  kernel = &k.table;
  object_reset(static_cast<object*>(preview_alloc(OBJECT_ARENA_PAGES)),
               static_cast<object**>(preview_alloc(OBJECT_LIST_PAGES)));
}

void preview_kernel_stop(preview_kernel& k, kernel_interface* previous) {
  object_reset(nullptr, nullptr);
  kernel = previous;
  for (void* pages : k.pages) std::free(pages);
  current = nullptr;
}

bool file_read(const char* path, std::vector<uint8_t>& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  text.push_back(0);
  return true;
}

// The window and, in the order of their options, its submenu windows.
std::vector<const object*> preview_objects(const object* window) {
  std::vector<const object*> objects{window};
  uint8_t* list = object_elements(window);
  for (uint8_t* e = list; e && !element_list_end(e); e += e[1]) {
    if (e[0] != ELEMENT_TYPE_MENU_OPTION) continue;
    auto* option = reinterpret_cast<const element_option*>(e);
    if (const object* s = object_find_by_id(option->submenu_id)) objects.push_back(s);
  }
  return objects;
}

// Each object's pixels at its column of the picture, all from the top row.
void picture_place(std::vector<uint32_t>& picture, uint32_t picture_width, const object* o,
                   uint32_t left) {
  if (!o->base_address) return;
  for (uint32_t y = 0; y < o->height; y++) {
    std::memcpy(&picture[uint64_t(y) * picture_width + left],
                o->base_address + uint64_t(y) * o->width, uint64_t(o->width) * 4);
  }
}

int preview_write(const object* window, const char* png_path) {
  std::vector<const object*> objects = preview_objects(window);
  uint32_t width = 0;
  uint32_t height = 0;
  for (const object* o : objects) {
    width += (o == window ? 0 : SUBMENU_GAP) + o->width;
    if (o->height > height) height = o->height;
  }
  std::vector<uint32_t> picture(uint64_t(width) * height, 0);
  uint32_t left = 0;
  for (const object* o : objects) {
    left += o == window ? 0 : SUBMENU_GAP;
    picture_place(picture, width, o, left);
    left += o->width;
  }
  return png_write(png_path, picture.data(), width, height, true) ? 0 : 2;
}

}  // namespace

int preview_run(const char* json_path, uint16_t width, uint16_t height, const char* png_path) {
  std::vector<uint8_t> text;
  if (!file_read(json_path, text)) {
    std::fprintf(stderr, "tessera: cannot read the interface text %s\n", json_path);
    return 2;
  }
  kernel_interface* previous = kernel;
  preview_kernel k;
  preview_kernel_start(k);
  client_descriptor descriptor{};
  descriptor.width = width;
  descriptor.height = height;
  descriptor.properties = reinterpret_cast<uint64_t>(text.data());
  hook_create(&descriptor);
  const object* window = object_find_by_id(descriptor.id);
  int result = 2;
  if (window) {
    result = preview_write(window, png_path);
  } else {
    std::fprintf(stderr, "tessera: no window of %ux%u pixels can be made\n", unsigned(width),
                 unsigned(height));
  }
  preview_kernel_stop(k, previous);
  return result;
}
