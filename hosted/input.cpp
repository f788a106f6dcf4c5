// Pointer, buttons, move key and the key queue. Start reading at host_input_key.
#include "hosted/input.h"

#include <deque>
#include <mutex>

namespace {

kernel_interface* table;
std::mutex keys_mutex;
std::deque<uint16_t> keys;

}  // namespace

void host_input_start(kernel_interface* kernel_table) {
  table = kernel_table;
  std::lock_guard<std::mutex> lock(keys_mutex);
  keys.clear();
}

void host_input_pointer(uint16_t x, uint16_t y) {
  __atomic_store_n(&table->mouse_x, x, __ATOMIC_RELAXED);
  __atomic_store_n(&table->mouse_y, y, __ATOMIC_RELAXED);
}

void host_input_button(bool down) {
  __atomic_store_n(&table->mouse_status, uint8_t(down ? 1 : 0), __ATOMIC_RELAXED);
}

void host_input_move_key(bool held) {
  __atomic_store_n(&table->key_move_modifier, uint8_t(held ? 1 : 0), __ATOMIC_RELAXED);
}

// Code 0 means "no key" to the core, so it is never queued.
void host_input_key(uint16_t code) {
  std::lock_guard<std::mutex> lock(keys_mutex);
  if (code != 0 && keys.size() < HOST_KEY_QUEUE_CAPACITY) keys.push_back(code);
}

uint16_t host_input_key_read() {
  std::lock_guard<std::mutex> lock(keys_mutex);
  if (keys.empty()) return 0;
  uint16_t code = keys.front();
  keys.pop_front();
  return code;
}
