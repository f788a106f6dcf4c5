// The system's own state: its task, the screen size and its four objects, set by system_init
// (system/startup.cpp).
#include "core/system.h"

namespace tessera {

uint64_t own_task_id;
uint16_t screen_width;
uint16_t screen_height;
object* workbench;
object* overlay;
object* taskbar;
object* cursor;

}  // namespace tessera
