// The taskbar: one entry per client window and a clock of hours and minutes at its right end.
#pragma once

#include <cstdint>

struct object;

constexpr uint16_t TASKBAR_HEIGHT = 22;
constexpr uint16_t TASKBAR_CLOCK_RESERVE = 56;  // the taskbar keeps 56 pixels for its clock
constexpr uint16_t TASKBAR_ENTRY_WIDTH_MAX = 256;
constexpr uint64_t TASKBAR_ENTRY_LIST_PAGES = 8;

extern uint8_t taskbar_refresh;
extern uint32_t taskbar_clock_last;
extern object** taskbar_entry_list;
extern uint64_t taskbar_entry_count;
extern uint16_t taskbar_entry_width;

void taskbar_reset(object** entry_list);
void taskbar_update();
