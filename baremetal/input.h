// What every input device hands the system, put together: one queue of key codes behind the
// table's keyboard_key_read, the move key held while any keyboard holds alt, and the one pointer
// that every mouse and tablet moves, its button down while any of them holds it. The PS/2
// driver calls these from its interrupt, the USB driver from its task. Start at input_key_push.
#pragma once

#include <cstdint>

#include "kernel/kernel_interface.h"

using namespace tessera;

// Each device has a source number for the state it holds (alt, the button): PS/2 is 0, a USB
// device its slot.
constexpr uint32_t INPUT_SOURCE_PS2 = 0;
constexpr uint32_t INPUT_SOURCES = 64;
constexpr uint32_t INPUT_KEY_QUEUE_CAPACITY = 64;  // keys beyond this are dropped until read

// The pointer starts at the screen's top-left corner.
void input_init(kernel_interface* table);

void input_key_push(uint16_t code);  // KEY_NONE is ignored
uint16_t input_key_read();           // the table's keyboard_key_read
void input_move_key(uint32_t source, bool held);
void input_button(uint32_t source, bool down);
// Relative motion (y grows downwards) and absolute placement; both stay on the screen.
void input_pointer_move(int32_t dx, int32_t dy);
void input_pointer_place(int32_t x, int32_t y);
uint16_t input_screen_width();
uint16_t input_screen_height();
// A device that went away lets go of what it held.
void input_source_gone(uint32_t source);
