// The interface preview: the core's own create hook runs for a client task of the hosted kernel,
// started in virtual time without the rest of the system, then the window and its submenu windows
// are copied side by side into one picture. Start at preview_run.
#include "host/preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/object/object.h"
#include "hosted/files.h"
#include "hosted/kernel.h"
#include "hosted/quote.h"
#include "interface/interface.h"
#include "kernel/kernel_interface.h"
#include "script/png.h"
#include "service/client_text.h"
#include "service/hooks.h"

using namespace tessera;

namespace {

constexpr uint32_t SUBMENU_GAP = 4;  // transparent columns before each submenu window

// The hosted kernel in virtual time with the object store on its pages: all that object creation
// and the create hook ask for. False when the host refuses the kernel its pages (it said why).
bool preview_kernel_start() {
  host_kernel_config config;
  config.virtual_time = true;
  kernel_interface* table = host_kernel_start(config);
  if (!table) return false;
  kernel = table;
  object_reset(static_cast<object*>(table->memory_alloc_page(OBJECT_ARENA_PAGES)),
               static_cast<object**>(table->memory_alloc_page(OBJECT_LIST_PAGES)));
  return true;
}

void preview_kernel_stop(kernel_interface* previous) {
  object_reset(nullptr, nullptr);
  host_kernel_stop();
  kernel = previous;
}

// The create hook as a client task calls it, in a task of its own.
const object* preview_window(uint16_t width, uint16_t height, const std::vector<uint8_t>& text) {
  client_descriptor descriptor{};
  descriptor.width = width;
  descriptor.height = height;
  descriptor.properties = reinterpret_cast<uint64_t>(text.data());
  host_task_bind_thread(host_task_add());
  hook_create(&descriptor);
  host_task_bind_thread(HOST_SYSTEM_TASK);
  return object_find_by_id(descriptor.id);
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
  std::string reason;
  if (!host_file_read(json_path, HOST_TEXT_FILE_BYTES_MAX, text, reason)) {
    std::fprintf(stderr, "tessera: the interface text %s %s\n",
                 host_quote(json_path, HOST_QUOTE_PATH_BYTES).c_str(), reason.c_str());
    return 2;
  }
  text.push_back(0);  // the create hook reads the text up to its zero byte
  uint64_t length = uint64_t(std::find(text.begin(), text.end(), 0) - text.begin());
  if (length > CLIENT_TEXT_LENGTH_MAX) {
    std::fprintf(stderr,
                 "tessera: the interface text %s is too long: %llu bytes, and a window's text "
                 "holds at most %llu\n",
                 host_quote(json_path, HOST_QUOTE_PATH_BYTES).c_str(),
                 static_cast<unsigned long long>(length),
                 static_cast<unsigned long long>(CLIENT_TEXT_LENGTH_MAX));
    return 2;
  }
  kernel_interface* previous = kernel;
  if (!preview_kernel_start()) return 2;
  const object* window = preview_window(width, height, text);
  int result = 2;
  if (window) {
    result = preview_write(window, png_path);
  } else {
    std::fprintf(stderr, "tessera: no window of %ux%u pixels can be made\n", unsigned(width),
                 unsigned(height));
  }
  preview_kernel_stop(previous);
  return result;
}
