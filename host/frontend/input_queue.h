// Pointer, move-key and key events as a live front end receives them, handed to the kernel's
// input fields (host/input.h) in order, paced to the main loop. The core samples the pointer,
// the button and the move key once per iteration, while a client may send a press, a drag and
// the release in one packet. So each change of the button or the move key is handed over in an
// iteration of its own: the moves before it go in the iterations before, and what follows waits
// for the next. No click is lost, a drag moves by all of its way, and a key typed after a click
// reaches the window the click activated.
#pragma once

#include <cstdint>
#include <deque>

enum class input_kind : uint8_t { pointer, move_key, key };

struct input_event {
  input_kind kind;
  uint16_t x, y;  // pointer
  bool down;      // pointer: left button down; move key: held
  uint16_t code;  // key
};

struct input_queue {
  uint16_t width = 1, height = 1;  // the screen: pointer positions are kept on it
  std::deque<input_event> events;
  bool button = false;    // as last handed over
  bool move_key = false;  //
};

void input_queue_init(input_queue* queue, uint16_t width, uint16_t height);

// A pointer outside the screen (SDL reports one while a drag leaves the window) stands at the
// nearest edge.
void input_queue_pointer(input_queue* queue, int x, int y, bool button_down);
void input_queue_move_key(input_queue* queue, bool held);
void input_queue_key(input_queue* queue, uint16_t code);

// Hands over the events up to the next change of the button or the move key, or that change
// alone when it comes first. Call once per main-loop iteration.
void input_queue_apply(input_queue* queue);
