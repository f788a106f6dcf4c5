// The pointer, the buttons, the move key and the key queue, as front ends and scripts feed them.
// The table's fields are written with atomic stores (the core reads them at any time); keys wait
// in a bounded queue behind keyboard_key_read. Each change wakes the system's sleep.
#pragma once

#include <cstdint>

#include "kernel/kernel_interface.h"

constexpr uint64_t HOST_KEY_QUEUE_CAPACITY = 256;  // keys beyond this are dropped

void host_input_start(tessera::kernel_interface* table);

void host_input_pointer(uint16_t x, uint16_t y);
void host_input_button(bool down);
void host_input_move_key(bool held);
void host_input_key(uint16_t code);

// The kernel table's keyboard_key_read: the next key code, 0 for none.
uint16_t host_input_key_read();
