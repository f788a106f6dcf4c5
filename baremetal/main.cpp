// The bare-metal kernel's start: boot.S calls kernel_main in long mode with the boot loader's
// magic and information (multiboot 1 or 2). It brings up the serial port, the constructors, pages,
// the framebuffer, storage, interrupts, time, PS/2 and USB, lays out the kernel_interface table and
// starts the system's task on it, exactly as any kernel that embeds the core would. Options come
// from the command line, then from QEMU's fw_cfg (fw_cfg.h), where a QEMU run can add them:
//   size=WxH        screen size (default 1024x768, 32 bits per pixel)
//   clock=HH:MM:SS  a wall clock that stands still, for reproducible pictures
//   step            the QEMU driver's step mode: each main-loop iteration is announced on COM2
//                   and the next one waits for a byte from the driver there
#include <cstring>

#include "baremetal/devices.h"
#include "baremetal/fw_cfg.h"
#include "baremetal/input.h"
#include "baremetal/interrupts.h"
#include "baremetal/machine.h"
#include "baremetal/memory.h"
#include "baremetal/programs.h"
#include "baremetal/serial.h"
#include "baremetal/storage.h"
#include "baremetal/tasks.h"
#include "baremetal/tss.h"
#include "baremetal/usb/usb.h"
#include "system/overlay.h"
#include "tessera.h"

using namespace tessera;

extern "C" uint8_t kernel_image_end[];
extern "C" void (*init_array_start[])(), (*init_array_end[])();

namespace {

constexpr uint32_t HOOK_TABLE_ENTRIES = 8;
constexpr uint64_t SYSTEM_BUSY_FRAME_MS = 16;
constexpr uint64_t STEP_SETTLE_LIMIT_MS = 5000;  // emulation under load is slow: be generous

struct kernel_options {
  uint16_t width = 1024;
  uint16_t height = 768;
  int32_t clock = -1;  // seconds since midnight, or -1: the CMOS clock runs
  bool step = false;
};

kernel_interface table;
uint64_t hook_table_entries[HOOK_TABLE_ENTRIES];
bool step_mode;
bool step_unsettled;
uint64_t iterations;

// The decimal number at *text, moving past it; false when there is none or it exceeds max.
bool number_read(const char*& text, uint32_t max, uint32_t* value) {
  if (*text < '0' || *text > '9') return false;
  uint64_t number = 0;
  for (; *text >= '0' && *text <= '9' && number <= max; text++) number = number * 10 + *text - '0';
  *value = uint32_t(number);
  return number <= max;
}

bool clock_read(const char* text, int32_t* seconds) {
  uint32_t h, m, s;
  bool ok = number_read(text, 23, &h) && *text++ == ':' && number_read(text, 59, &m) &&
            *text++ == ':' && number_read(text, 59, &s);
  if (ok) *seconds = int32_t(h * 3600 + m * 60 + s);
  return ok;
}

bool size_read(const char* text, kernel_options* options) {
  uint32_t w, h;
  bool ok = number_read(text, 4096, &w) && *text++ == 'x' && number_read(text, 4096, &h) &&
            w >= 320 && h >= 200;
  if (ok) options->width = uint16_t(w), options->height = uint16_t(h);
  return ok;
}

void options_read(const char* source, const char* line, kernel_options* options) {
  log_line("%s: %s", source, line);
  for (const char* word = line; *word; word++) {
    if (word != line && word[-1] != ' ') continue;
    bool bad = (strncmp(word, "size=", 5) == 0 && !size_read(word + 5, options)) ||
               (strncmp(word, "clock=", 6) == 0 && !clock_read(word + 6, &options->clock));
    if (bad) log_line("%s: ignored a bad option at '%s'", source, word);
    if (strncmp(word, "step", 4) == 0 && (word[4] == ' ' || !word[4])) options->step = true;
  }
}

// The system's sleep lasts until something can change the screen: input, the clock's next
// second or a program that came to wait or ended (task_wake_system), the overlay's timed redraw,
// and, while another task keeps running, the next frame of a 60 Hz screen, so that what it draws
// is shown.
uint64_t system_deadline() {
  uint64_t deadline = kernel_read(overlay_next_refresh) + 1;  // it redraws once past the time
  uint64_t frame = time_now() + SYSTEM_BUSY_FRAME_MS;
  return tasks_others_runnable() && frame < deadline ? frame : deadline;
}

// In step mode the next iteration starts once the driver allowed it and every program task has
// gone idle, so the driver sees each frame as it was. A task that keeps running past
// STEP_SETTLE_LIMIT_MS is not waited for again: said once on serial.
void step_sleep(uint64_t milliseconds) {
  serial_put(SERIAL_COM2, SERIAL_STEP_FRAME);
  uint64_t give_up = time_now() + STEP_SETTLE_LIMIT_MS;
  for (;;) {
    task_sleep(milliseconds);
    bool settled = step_unsettled || !tasks_others_runnable();
    if (!settled && time_now() > give_up) {
      step_unsettled = true;
      log_line("step: a task keeps running; frames no longer wait for the tasks to settle");
    }
    if (settled && serial_get(SERIAL_COM2) >= 0) return;
  }
}

// The system's time_sleep: one call ends each main-loop iteration, so this is where the kernel
// knows that a frame was composed.
void system_sleep(uint64_t milliseconds) {
  if (++iterations == 1) {
    log_line("first frame composed at %u ms", table.microtime);
    programs_test_start();
  }
  if (step_mode) return step_sleep(milliseconds);
  task_sleep_until(system_deadline());
}

void system_task(uint64_t) {
#ifdef BAREMETAL_SYSTEM_OVERFLOW_TEST
  program_recurse_without_end();
#endif
  system_entry(&table);
}

void table_fill(const boot_information& boot, const kernel_options& options) {
  table.memory_alloc_page = memory_alloc_page;
  table.memory_release_page = memory_release_page;
  table.hook_table = reinterpret_cast<uint64_t>(hook_table_entries);
  input_init(&table);
  table.time_rtc = time_rtc;
  storage_init(&table, boot);
  tasks_init(&table);
  programs_init(&table);
  table.time_sleep = system_sleep;
  step_mode = options.step;
}

}  // namespace

extern "C" void kernel_main(uint32_t magic, uint32_t info_address) {
  serial_init(SERIAL_COM1);
  serial_init(SERIAL_COM2);
  log_line("bare-metal kernel starting");
  for (auto* constructor = init_array_start; constructor < init_array_end; constructor++) {
    (*constructor)();
  }
  static boot_information boot;
  if (!boot_information_read(magic, nullptr, info_address, &boot)) {
    log_line(
        "not started by a multiboot loader, or its information is malformed (magic 0x%x): "
        "halted",
        uint64_t(magic));
    cpu_halt_forever();
  }
  kernel_options options;
  options_read("command line", boot.command_line, &options);
  const char* added = fw_cfg_options();
  if (*added) options_read("QEMU's added options", added, &options);
  if (!memory_init(boot, reinterpret_cast<uint64_t>(kernel_image_end), &table.page_available) ||
      !display_init(&table, boot, options.width, options.height)) {
    cpu_halt_forever();
  }
  table_fill(boot, options);
  tss_init();
  interrupts_init();
  time_init(&table, options.clock);
  interrupts_route(IRQ_TIMER, time_tick);
  if (options.clock < 0) interrupts_route(IRQ_CLOCK, time_second);
  if (ps2_init()) {
    interrupts_route(IRQ_KEYBOARD, ps2_interrupt);
    interrupts_route(IRQ_MOUSE, ps2_interrupt);
  }
  task_start(system_task, 0);
  usb_init();
  tasks_run();
}
