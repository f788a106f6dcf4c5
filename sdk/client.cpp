// The client API over a client_binding: window calls go to the system through the kernel table's
// hook slots on the calling thread, waits and time through the kernel.
#include <cstring>
#include <string>

#include "kernel/abi.h"
#include "sdk/client_binding.h"

using namespace tessera;

namespace {

// Set by client_run for the thread the program runs on.
thread_local const client_binding* binding = nullptr;

// A hook slot of the kernel, or null on a thread that is no program's own: the window calls then
// do nothing instead of following a missing binding.
template <typename T>
T hook(T kernel_interface::*slot) {
  return binding ? kernel_read(binding->table->*slot) : nullptr;
}

// Thrown by client_exit and caught by client_run: unwinding runs the program's destructors.
struct client_exit_request {};

}  // namespace

// The hook is handed only memory of this call's own: a copy of the interface text and the
// descriptor, so no caller's pointer ever reaches the system.
// The descriptor's width and height come back as the full size only when an interface was built;
// the window is two pixels larger either way.
bool client_window_create(client_window* window, uint16_t width, uint16_t height,
                          const char* interface_text) {
  std::string text = interface_text ? interface_text : "";
  client_descriptor descriptor{};
  descriptor.width = width;
  descriptor.height = height;
  descriptor.properties = interface_text ? reinterpret_cast<uint64_t>(text.data()) : 0;
  *window = client_window{};
  hook_create_function create = hook(&kernel_interface::hook_create);
  if (!create) return false;
  create(&descriptor);
  if (descriptor.id == 0 || descriptor.base_address == 0) return false;
  *window = client_window{reinterpret_cast<uint32_t*>(descriptor.base_address),
                          static_cast<uint16_t>(width + 2), static_cast<uint16_t>(height + 2),
                          descriptor.id};
  return true;
}

void client_window_flush(const client_window* window) {
  hook_flush_function flush = hook(&kernel_interface::hook_flush);
  if (flush) flush(window->id);
}

void client_window_rename(const client_window* window, const char* name, uint64_t length) {
  // The system writes a zero byte after the part it stored, so the name goes through a buffer
  // one byte longer than the longest name it keeps.
  uint8_t buffer[CLIENT_NAME_CAPACITY + 1] = {};
  uint64_t kept = length < CLIENT_NAME_CAPACITY ? length : CLIENT_NAME_CAPACITY;
  std::memcpy(buffer, name, kept);
  hook_rename_function rename = hook(&kernel_interface::hook_rename);
  if (rename) rename(window->id, buffer, kept);
}

client_wait_result client_wait(client_message* message, uint64_t timeout_ms) {
  if (!binding) return CLIENT_WAIT_ENDING;
  uint8_t raw[sizeof message->raw];
  client_wait_result result = binding->wait(raw, timeout_ms);
  if (result != CLIENT_WAIT_MESSAGE) return result;
  key_message key;
  element_message element;
  std::memcpy(&key, raw, sizeof key);
  std::memcpy(&element, raw, sizeof element);
  std::memcpy(message->raw, raw, sizeof raw);
  message->type = key.type;
  message->key = key.type == MESSAGE_TYPE_KEY ? key.key : 0;
  bool is_element = element.type == MESSAGE_TYPE_ELEMENT;
  message->element = is_element ? element.element_id : 0;
  message->element_type = is_element ? element.element_type : 0;
  return result;
}

uint64_t client_exec(const char* name) {
  if (!binding || !name) return 0;
  auto exec = kernel_read(binding->table->exec);
  return exec ? exec(name, std::strlen(name), 0, 0) : 0;
}

uint64_t client_time_ms() {
  return binding ? kernel_read(binding->table->microtime) : 0;
}

void client_exit() {
  throw client_exit_request{};
}

void client_run(const client_binding* run_binding, void (*entry)()) {
  binding = run_binding;
  try {
    entry();
  } catch (const client_exit_request&) {
  }
  binding = nullptr;
}
