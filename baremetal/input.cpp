// The input state shared by the PS/2 and USB drivers (see input.h). Interrupts stay off while it
// changes, so the PS/2 interrupt never meets the USB task halfway through an update; every change
// wakes the system's main loop.
#include "baremetal/input.h"

#include "baremetal/machine.h"
#include "baremetal/tasks.h"
#include "kernel/keys.h"

using namespace tessera;

namespace {

kernel_interface* table;
uint16_t key_queue[INPUT_KEY_QUEUE_CAPACITY];
uint32_t key_head, key_tail;  // the tail is written by the devices, the head by the reader
uint64_t move_key_sources, button_sources;  // one bit per source holding it

void source_set(uint64_t* sources, uint32_t source, bool on) {
  uint64_t bit = uint64_t(1) << (source % INPUT_SOURCES);
  *sources = on ? *sources | bit : *sources & ~bit;
}

void publish() {
  table->key_move_modifier = move_key_sources != 0;
  table->mouse_status = button_sources != 0;
  task_wake_system();
}

uint16_t clamp(int32_t value, uint16_t size) {
  return uint16_t(value < 0 ? 0 : value >= size ? size - 1 : value);
}

}  // namespace

void input_init(kernel_interface* kernel_table) {
  table = kernel_table;
  table->keyboard_key_read = input_key_read;
}

void input_key_push(uint16_t code) {
  const interrupts_off off;
  if (code == KEY_NONE || key_tail - key_head >= INPUT_KEY_QUEUE_CAPACITY) return;
  key_queue[key_tail % INPUT_KEY_QUEUE_CAPACITY] = code;
  __atomic_store_n(&key_tail, key_tail + 1, __ATOMIC_RELEASE);
  task_wake_system();
}

uint16_t input_key_read() {
  if (key_head == __atomic_load_n(&key_tail, __ATOMIC_ACQUIRE)) return KEY_NONE;
  return key_queue[key_head++ % INPUT_KEY_QUEUE_CAPACITY];
}

void input_move_key(uint32_t source, bool held_down) {
  const interrupts_off off;
  source_set(&move_key_sources, source, held_down);
  publish();
}

void input_button(uint32_t source, bool down) {
  const interrupts_off off;
  source_set(&button_sources, source, down);
  publish();
}

void input_pointer_move(int32_t dx, int32_t dy) {
  const interrupts_off off;  // the read below too; input_pointer_place's nests in it
  input_pointer_place(table->mouse_x + dx, table->mouse_y + dy);
}

void input_pointer_place(int32_t x, int32_t y) {
  const interrupts_off off;
  table->mouse_x = clamp(x, table->framebuffer_width_pixel);
  table->mouse_y = clamp(y, table->framebuffer_height_pixel);
  task_wake_system();
}

uint16_t input_screen_width() {
  return table->framebuffer_width_pixel;
}

uint16_t input_screen_height() {
  return table->framebuffer_height_pixel;
}

void input_source_gone(uint32_t source) {
  const interrupts_off off;
  source_set(&move_key_sources, source, false);
  source_set(&button_sources, source, false);
  publish();
}
