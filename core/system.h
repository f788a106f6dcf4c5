// The system's globals: its task, the screen size and its four objects. Start-up (system/) gives
// them their values; every subsystem reads them.
#pragma once

#include <cstdint>

namespace tessera {

struct object;

extern uint64_t own_task_id;
extern uint16_t screen_width;   // W, copied from the kernel at start-up
extern uint16_t screen_height;  // H
extern object* workbench;
extern object* overlay;
extern object* taskbar;
extern object* cursor;

}  // namespace tessera
