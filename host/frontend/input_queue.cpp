// Live input paced to the main loop: see input_queue.h.
#include "host/frontend/input_queue.h"

#include <algorithm>

#include "hosted/input.h"

namespace {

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

}  // namespace

void input_queue_init(input_queue* queue, uint16_t width, uint16_t height) {
  *queue = input_queue{};
  queue->width = width;
  queue->height = height;
}

void input_queue_pointer(input_queue* queue, int x, int y, bool button_down) {
  uint16_t kept_x = uint16_t(std::clamp(x, 0, queue->width - 1));
  uint16_t kept_y = uint16_t(std::clamp(y, 0, queue->height - 1));
  queue->events.push_back({input_kind::pointer, kept_x, kept_y, button_down, 0, arrival()});
}

void input_queue_move_key(input_queue* queue, bool held) {
  queue->events.push_back({input_kind::move_key, 0, 0, held, 0, arrival()});
}

void input_queue_key(input_queue* queue, uint16_t code) {
  queue->events.push_back({input_kind::key, 0, 0, false, code, arrival()});
}

void input_queue_apply(input_queue* queue) {
  bool moved = false;
  while (!queue->events.empty()) {
    input_event event = queue->events.front();
    bool change = is_change(queue, event);
    if (change && moved) return;
    queue->events.pop_front();
    hand_over(queue, event);
    if (change) return;
    moved = moved || event.kind == input_kind::pointer;
  }
}

void input_queue_shown(input_queue* queue, input_time now, std::vector<uint32_t>* latencies_us) {
  for (input_time arrived : queue->unshown) {
    auto waited = std::chrono::duration_cast<std::chrono::microseconds>(now - arrived);
    latencies_us->push_back(uint32_t(std::min<int64_t>(waited.count(), UINT32_MAX)));
  }
  queue->unshown.clear();
}
