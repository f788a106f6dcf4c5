// Pointer, buttons, move key and the key queue. Start reading at host_input_key.
#include "hosted/input.h"

#include <deque>
#include <mutex>

#include "hosted/clock.h"

using namespace tessera;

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

// Every change of input wakes the system's sleep, so the core samples it at once.
void host_input_pointer(uint16_t x, uint16_t y) {
  __atomic_store_n(&table->mouse_x, x, __ATOMIC_RELAXED);
  __atomic_store_n(&table->mouse_y, y, __ATOMIC_RELAXED);
  host_clock_wake();
}

void host_input_button(bool down) {
  __atomic_store_n(&table->mouse_status, uint8_t(down ? 1 : 0), __ATOMIC_RELAXED);
  host_clock_wake();
}

void host_input_move_key(bool held) {
  __atomic_store_n(&table->key_move_modifier, uint8_t(held ? 1 : 0), __ATOMIC_RELAXED);
  host_clock_wake();
}

// Code 0 means "no key" to the core, so it is never queued.
void host_input_key(uint16_t code) {
  {
    std::lock_guard<std::mutex> lock(keys_mutex);
    if (code == 0 || keys.size() >= HOST_KEY_QUEUE_CAPACITY) return;
    keys.push_back(code);
  }
  host_clock_wake();
}

uint16_t host_input_key_read() {
  std::lock_guard<std::mutex> lock(keys_mutex);
  if (keys.empty()) return 0;
  uint16_t code = keys.front();
  keys.pop_front();
  return code;
}
