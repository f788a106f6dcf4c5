// Pointer, move-key and key events as a live front end receives them, handed to the kernel's
// input fields (host/input.h) in order, paced to the main loop. The core samples the pointer,
// the button and the move key once per iteration, while a client may send a press, a drag and
// the release in one packet. So each change of the button or the move key is handed over in an
// iteration of its own: the moves before it go in the iterations before, and what follows waits
// for the next. No click is lost, a drag moves by all of its way, and a key typed after a click
// reaches the window the click activated.
//
// Each event carries the time it arrived, so the run can measure how long a move of the pointer
// takes to reach the screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

using input_time = std::chrono::steady_clock::time_point;

// Moves handed over and not yet shown beyond this many are not measured.
constexpr size_t INPUT_QUEUE_UNSHOWN_LIMIT = 1024;

enum class input_kind : uint8_t { pointer, move_key, key };

struct input_event {
  input_kind kind;
  uint16_t x, y;  // pointer
  bool down;      // pointer: left button down; move key: held
  uint16_t code;  // key
  input_time arrived;
};

struct input_queue {
  uint16_t width = 1, height = 1;  // the screen: pointer positions are kept on it
  std::deque<input_event> events;
  bool button = false;              // as last handed over
  bool move_key = false;            //
  uint16_t x = 0, y = 0;            //
  std::vector<input_time> unshown;  // arrival of each move handed over since the last frame shown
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

// A frame was shown after the last main-loop iteration: every move handed over before it is on
// the screen. Appends each one's time from arrival to `now`, in microseconds.
void input_queue_shown(input_queue* queue, input_time now, std::vector<uint32_t>* latencies_us);
