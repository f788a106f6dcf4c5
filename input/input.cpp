// Input, once per main-loop iteration: one key, hover, the press or release of the left button,
// then the cursor object follows the pointer and drags what was grabbed. Start at input_handle;
// hover.cpp and press.cpp hold the longer steps.
#include "input/input.h"

#include "compositor/zone.h"
#include "core/object/object.h"
#include "core/system.h"
#include "input/input_steps.h"
#include "kernel/abi.h"
#include "kernel/kernel_interface.h"

namespace tessera {

uint8_t mouse_left_held;
uint8_t header_drag;

namespace {

constexpr uint8_t MOUSE_LEFT_BUTTON = 0x01;
constexpr char CONSOLE_NAME[] = "console";
constexpr uint64_t CONSOLE_NAME_LENGTH = sizeof CONSOLE_NAME - 1;

// Every key but the console key goes to the owner of the active window; a key without an
// active window is dropped. The system sends no other message.
void input_keyboard() {
  uint16_t key = kernel->keyboard_key_read();
  if (key == 0) return;
  if (key == KEY_BACKSLASH) {
    kernel->exec(CONSOLE_NAME, CONSOLE_NAME_LENGTH, 0, 0);
    return;
  }
  object* active = __atomic_load_n(&object_active, __ATOMIC_ACQUIRE);
  if (!active) return;
  key_message message{};
  message.type = MESSAGE_TYPE_KEY;
  message.key = key;
  kernel->ipc_send(active->pid, &message);
}

// Whether a grabbed object follows the pointer: with the move key wherever it was grabbed,
// without it only by its header. A window whose task has ended is let go: every move would
// repaint it and so put off its removal for as long as the pointer keeps moving.
bool drag_follows(const object* selected) {
  if (!selected || !mouse_left_held) return false;
  if (object_flags(selected) & OBJECT_FLAG_RELEASE) return false;
  return kernel_read(kernel->key_move_modifier) != 0 || header_drag;
}

// The old pointer area is repainted, the cursor object moves to the pointer, and a grabbed
// window follows it. In the press iteration only the cursor moves: the press was taken where the
// pointer landed, so dragging starts with the next movement and the grabbed point stays under
// the pointer.
void input_movement(int16_t dx, int16_t dy, bool drag) {
  if (dx == 0 && dy == 0) return;
  zone_insert_by_object(cursor);
  cursor->x = int16_t(cursor->x + dx);
  cursor->y = int16_t(cursor->y + dy);
  object_flags_set(cursor, OBJECT_FLAG_FLUSH);
  object* selected = __atomic_load_n(&object_selected, __ATOMIC_ACQUIRE);
  if (drag && drag_follows(selected)) zone_insert_by_move(selected, dx, dy);
}

bool object_contains(const object* o, int32_t px, int32_t py) {
  return o->x <= px && px < int32_t(o->x) + int32_t(o->width) && o->y <= py &&
         py < int32_t(o->y) + int32_t(o->height);
}

}  // namespace

void input_reset() {
  mouse_left_held = 0;
  header_drag = 0;
  activation_reset();
}

object* object_find_by_point(uint16_t x, uint16_t y) {
  for (uint64_t i = object_list_size(); i-- > 0;) {
    object* o = object_list_at(i);
    if (!o) continue;
    uint16_t flags = object_flags(o);
    if ((flags & OBJECT_FLAG_VISIBLE) && !(flags & OBJECT_FLAG_POINTER_TRANSPARENT) &&
        object_contains(o, x, y)) {
      return o;
    }
  }
  return nullptr;
}

// Without a cursor object (start-up found no room for any object) only keys are handled.
void input_handle() {
  input_keyboard();
  if (!cursor) return;
  int16_t dx = int16_t(kernel_read(kernel->mouse_x) - cursor->x);
  int16_t dy = int16_t(kernel_read(kernel->mouse_y) - cursor->y);
  input_hover();
  bool pressed = false;
  if (kernel_read(kernel->mouse_status) & MOUSE_LEFT_BUTTON) {
    pressed = !mouse_left_held;
    if (pressed) input_press();
  } else {
    header_drag = 0;
    if (mouse_left_held) input_release();
  }
  input_movement(dx, dy, !pressed);
}

}  // namespace tessera
