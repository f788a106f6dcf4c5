// The taskbar: one entry per client window and a clock of hours and minutes at its right end.
// taskbar.cpp builds the entry row, clock.cpp draws the clock; start reading at taskbar_update.
#pragma once

#include <cstdint>

namespace tessera {

struct object;

constexpr uint16_t TASKBAR_HEIGHT = 22;
constexpr uint16_t TASKBAR_CLOCK_RESERVE = 56;  // the taskbar keeps 56 pixels for its clock
constexpr uint16_t TASKBAR_CLOCK_WIDTH = 48;    // the clock's own columns, at the right end
constexpr uint16_t TASKBAR_ENTRY_WIDTH_MAX = 256;
constexpr uint64_t TASKBAR_ENTRY_LIST_PAGES = 8;

// Set from client tasks (hooks) and the main loop alike, cleared only by taskbar_update: always
// written and read atomically.
extern uint8_t taskbar_refresh;
extern uint32_t taskbar_clock_last;
extern object** taskbar_entry_list;
extern uint64_t taskbar_entry_count;
extern uint16_t taskbar_entry_width;

// Asks for the entry row to be rebuilt in the next taskbar_update.
inline void taskbar_refresh_request() {
  __atomic_store_n(&taskbar_refresh, uint8_t(1), __ATOMIC_RELEASE);
}

void taskbar_reset(object** entry_list);

// Once per main-loop iteration: the clock when the wall clock changed, the entry row on request.
void taskbar_update();

// Redraws the clock into the taskbar's pixels when time_rtc differs from the value drawn last.
void taskbar_clock_update(object* bar);

// Whether an object is listed in the taskbar: a record in use that is neither a submenu window
// nor one of the system's own objects. A press on an entry asks this again, since the row may
// name a record that was freed after the last rebuild.
bool taskbar_lists(const object* o);

}  // namespace tessera
