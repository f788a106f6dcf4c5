// Live input paced to the main loop: see input_queue.h.
#include "host/frontend/input_queue.h"

#include <algorithm>

#include "hosted/input.h"

namespace {

// Compares with the state last handed over from whichever source, so a press while another source
// already holds the button is no change here. Keys never are.
bool is_change(const input_queue* queue, const input_event& event) {
  if (event.kind == input_kind::move_key) return event.down != queue->move_key;
  return event.kind == input_kind::pointer && event.down != queue->button;
}

void hand_over(input_queue* queue, const input_event& event) {
  switch (event.kind) {
    case input_kind::key:
      host_input_key(event.code);
      break;
    case input_kind::move_key:
      queue->move_key = event.down;
      host_input_move_key(event.down);
      break;
    case input_kind::pointer:
      // Only a real change of position is timed. Past the limit the move still reaches the kernel,
      // just unmeasured.
      if ((event.x != queue->x || event.y != queue->y) &&
          queue->unshown.size() < INPUT_QUEUE_UNSHOWN_LIMIT) {
        queue->unshown.push_back(event.arrived);
      }
      queue->x = event.x;
      queue->y = event.y;
      queue->button = event.down;
      host_input_pointer(event.x, event.y);
      host_input_button(event.down);
      break;
  }
}

input_time arrival() {
  return std::chrono::steady_clock::now();
}

bool push(input_queue* queue, input_source source, const input_event& event) {
  std::deque<input_event>& events = queue->sources[source].events;
  if (events.size() >= INPUT_QUEUE_SOURCE_LIMIT) return false;
  events.push_back(event);
  return true;
}

// The source whose turn it is, or the first after it that has events; null when none has.
std::deque<input_event>* next_turn(input_queue* queue) {
  // The first pass looks from `turn` upwards, the second wraps round to the lowest source. With
  // sources 0, 3 and 5 all waiting and turn 4, source 5 is served and turn becomes 6; the next
  // call finds nothing from 6 on and serves 0.
  for (int pass = 0; pass < 2; pass++) {
    for (auto it = queue->sources.lower_bound(pass == 0 ? queue->turn : 0);
         it != queue->sources.end(); ++it) {
      if (it->second.events.empty()) continue;
      queue->turn = it->first + 1;
      return &it->second.events;
    }
  }
  return nullptr;
}

}  // namespace

void input_queue_init(input_queue* queue, uint16_t width, uint16_t height) {
  *queue = input_queue{};
  queue->width = width;
  queue->height = height;
}

// A move right after a move (neither pressing nor releasing) takes its place, keeping the
// earlier arrival: the time measured is that of the oldest move it stands for.
bool input_queue_pointer(input_queue* queue, int x, int y, bool button_down, input_source source) {
  // The upper bound is the last pixel, so the screen must be at least 1 x 1: clamp needs its
  // bounds in order.
  uint16_t kept_x = uint16_t(std::clamp(x, 0, queue->width - 1));
  uint16_t kept_y = uint16_t(std::clamp(y, 0, queue->height - 1));
  input_source_queue& from = queue->sources[source];
  // Compared with what this source queued last, not with queue->button, which lags behind while
  // events wait.
  bool transition = button_down != from.down;
  input_event* last = from.events.empty() ? nullptr : &from.events.back();
  // A press followed by moves to (20, 20) and (30, 30) leaves two events: the press where it
  // happened and one move to (30, 30). Merging needs no room, so it works even when the queue is
  // full.
  if (!transition && last && last->kind == input_kind::pointer && !last->transition) {
    last->x = kept_x;
    last->y = kept_y;
    return true;
  }
  if (!push(queue, source,
            {input_kind::pointer, kept_x, kept_y, button_down, transition, 0, arrival()})) {
    return false;
  }
  // Set only once the event is queued: after a refused press, the next event with the button down
  // still counts as the transition.
  from.down = button_down;
  return true;
}

bool input_queue_move_key(input_queue* queue, bool held, input_source source) {
  return push(queue, source, {input_kind::move_key, 0, 0, held, false, 0, arrival()});
}

bool input_queue_key(input_queue* queue, uint16_t code, input_source source) {
  return push(queue, source, {input_kind::key, 0, 0, false, false, code, arrival()});
}

void input_queue_forget(input_queue* queue, input_source source) {
  queue->sources.erase(source);
}

size_t input_queue_waiting(const input_queue* queue, input_source source) {
  auto found = queue->sources.find(source);
  return found == queue->sources.end() ? 0 : found->second.events.size();
}

// A waiting move, press, move and release from one source take four calls, one event each. A key
// does not set `moved`, so a key and the press right after it go in the same call.
void input_queue_apply(input_queue* queue) {
  std::deque<input_event>* events = next_turn(queue);
  bool moved = false;
  while (events && !events->empty()) {
    input_event event = events->front();
    bool change = is_change(queue, event);
    // The change stays at the front of its queue, so the core samples the moved pointer with the
    // old button state first.
    if (change && moved) return;
    events->pop_front();
    hand_over(queue, event);
    if (change) return;
    moved = moved || event.kind == input_kind::pointer;
  }
}

void input_queue_shown(input_queue* queue, input_time now, std::vector<uint32_t>* latencies_us) {
  for (input_time arrived : queue->unshown) {
    auto waited = std::chrono::duration_cast<std::chrono::microseconds>(now - arrived);
    // Waits beyond UINT32_MAX microseconds, about 71 minutes, are reported as that maximum instead
    // of wrapping.
    latencies_us->push_back(uint32_t(std::min<int64_t>(waited.count(), UINT32_MAX)));
  }
  // Emptied so that each move is measured once, against the first frame that shows it.
  queue->unshown.clear();
}
