// Pointer, move-key and key events as a live front end receives them, handed to the kernel's
// input fields (host/input.h) in order, paced to the main loop. The core samples the pointer,
// the button and the move key once per iteration, while a client may send a press, a drag and
// the release in one packet. So each change of the button or the move key is handed over in an
// iteration of its own: the moves before it go in the iterations before, and what follows waits
// for the next. No click is lost, a drag moves by all of its way, and a key typed after a click
// reaches the window the click activated.
//
// Events come from sources (the VNC front end's connections; SDL is one source), each with a
// queue of its own, served in turn: one source's step per iteration, so a source that sends
// faster than the loop takes delays another's input by one iteration per source at most. Moves
// that follow one another with the button unchanged are kept as one, the latest position: only
// it matters by the next iteration. Changes of the button and the move key, and keys, keep
// their order, up to INPUT_QUEUE_SOURCE_LIMIT waiting events per source; beyond that a new
// event is refused, and the front end ends the source.
//
// Each event carries the time it arrived, so the run can measure how long a move of the pointer
// takes to reach the screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

using input_time = std::chrono::steady_clock::time_point;
using input_source = uint64_t;

// The source of a front end with one source only.
constexpr input_source INPUT_SOURCE_LOCAL = 0;
// Events waiting per source. A person's clicks and typing between two iterations number a few;
// a viewer that gets this far ahead floods.
constexpr size_t INPUT_QUEUE_SOURCE_LIMIT = 512;
// Moves handed over and not yet shown beyond this many are not measured.
constexpr size_t INPUT_QUEUE_UNSHOWN_LIMIT = 1024;

enum class input_kind : uint8_t { pointer, move_key, key };

struct input_event {
  input_kind kind;
  uint16_t x, y;    // pointer
  bool down;        // pointer: left button down; move key: held
  bool transition;  // pointer: the button changed with it (a press or a release)
  uint16_t code;    // key
  input_time arrived;
};

struct input_source_queue {
  std::deque<input_event> events;
  bool down = false;  // the button as the source's last pointer event left it
};

struct input_queue {
  uint16_t width = 1, height = 1;  // the screen: pointer positions are kept on it
  std::map<input_source, input_source_queue> sources;
  input_source turn = 0;            // served next when it has events, else the next one that has
  bool button = false;              // as last handed over
  bool move_key = false;            //
  uint16_t x = 0, y = 0;            //
  std::vector<input_time> unshown;  // arrival of each move handed over since the last frame shown
};

void input_queue_init(input_queue* queue, uint16_t width, uint16_t height);

// Each returns false, queueing nothing, when `source` has INPUT_QUEUE_SOURCE_LIMIT events
// waiting already. A pointer outside the screen (SDL reports one while a drag leaves the window)
// stands at the nearest edge.
bool input_queue_pointer(input_queue* queue, int x, int y, bool button_down,
                         input_source source = INPUT_SOURCE_LOCAL);
bool input_queue_move_key(input_queue* queue, bool held, input_source source = INPUT_SOURCE_LOCAL);
bool input_queue_key(input_queue* queue, uint16_t code, input_source source = INPUT_SOURCE_LOCAL);
// The source has gone: what it left waiting is dropped.
void input_queue_forget(input_queue* queue, input_source source);
// Events waiting from `source`.
size_t input_queue_waiting(const input_queue* queue, input_source source);

// Hands over, from the source whose turn it is, the events up to its next change of the button
// or the move key, or that change alone when it comes first. Call once per main-loop iteration.
void input_queue_apply(input_queue* queue);

// A frame was shown after the last main-loop iteration: every move handed over before it is on
// the screen. Appends each one's time from arrival to `now`, in microseconds.
void input_queue_shown(input_queue* queue, input_time now, std::vector<uint32_t>* latencies_us);
