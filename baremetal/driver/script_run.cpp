// The script commands for QEMU: a table from command name to what it sends. Start reading at
// script_run.
#include "baremetal/driver/script_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "baremetal/key_table.h"
#include "host/png.h"

namespace {

struct run_state {
  qemu_machine& machine;
  uint16_t width;
  uint16_t height;
  const std::string& file;
  bool usb;
  bool tablet;
  const script_extras& extras;
  int pointer_x = 0;  // where the kernel's pointer is: it starts at the top-left corner
  int pointer_y = 0;
};

int failed(const std::string& error) {
  std::fprintf(stderr, "tessera-qemu: %s\n", error.c_str());
  return 2;
}

// A USB device hands over one report per poll of its interrupt endpoint (QEMU's keyboard and
// mouse every 8 ms, a relative move in steps of at most 127), while PS/2 bytes arrive at once. So
// that the kernel has taken every report of a line before the script's next frame, as with PS/2,
// the driver waits for them.
constexpr int USB_REPORT_MS = 8;
constexpr int USB_REPORT_STEP = 127;
constexpr int USB_SETTLE_MS = 50;

// `reports`: how many the line makes (0: do not wait).
int input(run_state& state, const std::string& events, int reports = 1) {
  std::string error;
  std::string command = R"({"execute":"input-send-event","arguments":{"events":[)" + events + "]}}";
  if (!qmp_execute(state.machine, command, error)) return failed(error);
  if ((state.usb || state.tablet) && reports > 0) {
    usleep(useconds_t(reports * USB_REPORT_MS + USB_SETTLE_MS) * 1000);
  }
  return 0;
}

std::string key_event(const std::string& key, bool down) {
  return std::string(R"({"type":"key","data":{"down":)") + (down ? "true" : "false") +
         R"(,"key":)" + key + "}}";
}

std::string key_number(int number) {
  return R"({"type":"number","data":)" + std::to_string(number) + "}";
}

constexpr const char* KEY_SHIFT = R"({"type":"qcode","data":"shift"})";
constexpr const char* KEY_ALT = R"({"type":"qcode","data":"alt"})";

// The key of the table that types `code` (QEMU's number for it: its PS/2 scan code, extended
// keys with bit 7 set), and whether shift must be held; false when no key gives it.
bool key_scancode(uint16_t code, int* number, bool* shift) {
  for (bool shifted : {false, true}) {
    const key_row* row =
        key_table_find([shifted](const key_row& r) { return key_table_code(&r, shifted); }, code);
    if (!row) continue;
    bool extended = row->ps2 & KEY_TABLE_PS2_EXTENDED;
    *number = (row->ps2 & 0xFF) | (extended ? SCANCODE_RELEASE : 0);
    *shift = shifted;
    return true;
  }
  return false;
}

int run_frames(const host_script_step& step, run_state& state) {
  std::string error;
  for (uint64_t i = 0; i < step.values[0]; i++) {
    if (!qemu_frame(state.machine, error)) return failed(error);
  }
  return 0;
}

std::string axis_event(const char* type, const char* axis, int value) {
  return std::string(R"({"type":")") + type + R"(","data":{"axis":")" + axis + R"(","value":)" +
         std::to_string(value) + "}}";
}

// A tablet's position, as QEMU scales the host pointer: 0..0x7FFF over the screen's side.
int tablet_value(uint64_t pixel, uint16_t size) {
  constexpr int64_t TABLET_RANGE = 0x7FFF;
  return int(int64_t(pixel) * TABLET_RANGE / size);
}

// Relative motion from where the pointer is (the kernel applies it 1:1), or for a tablet the
// absolute position.
int run_move(const host_script_step& step, run_state& state) {
  if (state.tablet) {
    return input(state, axis_event("abs", "x", tablet_value(step.values[0], state.width)) + "," +
                            axis_event("abs", "y", tablet_value(step.values[1], state.height)));
  }
  int dx = int(step.values[0]) - state.pointer_x, dy = int(step.values[1]) - state.pointer_y;
  state.pointer_x = int(step.values[0]);
  state.pointer_y = int(step.values[1]);
  int steps = (std::max(std::abs(dx), std::abs(dy)) + USB_REPORT_STEP - 1) / USB_REPORT_STEP;
  return input(state, axis_event("rel", "x", dx) + "," + axis_event("rel", "y", dy), steps);
}

int run_button(bool down, run_state& state) {
  return input(state, std::string(R"({"type":"btn","data":{"down":)") + (down ? "true" : "false") +
                          R"(,"button":"left"}})");
}
int run_down(const host_script_step&, run_state& state) {
  return run_button(true, state);
}
int run_up(const host_script_step&, run_state& state) {
  return run_button(false, state);
}

int run_movekey(const host_script_step& step, run_state& state) {
  return input(state, key_event(KEY_ALT, step.values[0] != 0));
}

// Shift (when the code needs it) and the key go down, then up in the opposite order; a held key
// stays down for the time asked.
int run_key(const host_script_step& step, run_state& state) {
  int number = 0;
  bool shift = false;
  key_scancode(uint16_t(step.values[0]), &number, &shift);  // script_check made sure it exists
  std::string down = key_event(key_number(number), true), up = key_event(key_number(number), false);
  if (shift) {
    down = key_event(KEY_SHIFT, true) + "," + down;
    up += "," + key_event(KEY_SHIFT, false);
  }
  if (step.values[0] != state.extras.hold_key || state.extras.hold_ms == 0) {
    return input(state, down + "," + up, shift ? 4 : 2);
  }
  int status = input(state, down, 0);  // held from when it is sent: the release waits alike
  if (status == 0) usleep(useconds_t(state.extras.hold_ms) * 1000);
  return status == 0 ? input(state, up, shift ? 2 : 1) : status;
}

int run_screenshot(const host_script_step& step, run_state& state) {
  return screen_write(state.machine, state.width, state.height, step.text) ? 0 : 2;
}

int run_expect_pixel(const host_script_step& step, run_state& state) {
  std::vector<uint32_t> pixels;
  std::string error;
  if (!qemu_screen(state.machine, state.width, state.height, pixels, error)) return failed(error);
  uint64_t x = step.values[0], y = step.values[1];
  uint32_t expected = uint32_t(step.values[2]), actual = pixels[y * state.width + x];
  if (actual == expected) return 0;
  std::fprintf(stderr, "tessera-qemu: %s:%u: expect-pixel %llu %llu: expected 0x%08X, got 0x%08X\n",
               state.file.c_str(), step.line, static_cast<unsigned long long>(x),
               static_cast<unsigned long long>(y), expected, actual);
  return 1;
}

struct command_run {
  const char* name;
  int (*run)(const host_script_step& step, run_state& state);
};

constexpr command_run COMMANDS[] = {
    {"frames", run_frames},
    {"move", run_move},
    {"down", run_down},
    {"up", run_up},
    {"movekey", run_movekey},
    {"key", run_key},
    {"screenshot", run_screenshot},
    {"expect-pixel", run_expect_pixel},
};

const command_run* find(const host_script_step& step) {
  for (const command_run& command : COMMANDS) {
    if (std::strcmp(command.name, host_script_command_name(step)) == 0) return &command;
  }
  return nullptr;
}

}  // namespace

bool script_check(const host_script& script, std::string& error) {
  for (const host_script_step& step : script.steps) {
    std::string where = script.file + ":" + std::to_string(step.line) + ": ";
    int number;
    bool shift;
    if (!find(step)) {
      error = where + host_script_command_name(step) +
              " lines cannot reach the bare-metal kernel from outside";
      return false;
    }
    if (std::strcmp(host_script_command_name(step), "key") == 0 &&
        !key_scancode(uint16_t(step.values[0]), &number, &shift)) {
      error = where + "no key of the key table types key code " + std::to_string(step.values[0]);
      return false;
    }
  }
  return true;
}

// USB devices are set up by the kernel while it composes its first frames; a script's input
// would reach QEMU's devices before the kernel listens to them (and QEMU hands a button to the
// pointer that was set up last). So the driver waits until the kernel's serial log has said
// "in slot" for `count` devices.
constexpr int USB_SETUP_WAIT_MS = 20000;
constexpr int USB_SETUP_POLL_MS = 20;

bool usb_devices_wait(const std::string& serial_log, int count) {
  for (int waited = 0; waited < USB_SETUP_WAIT_MS; waited += USB_SETUP_POLL_MS) {
    std::ifstream log(serial_log);
    std::string line;
    int set_up = 0;
    while (std::getline(log, line)) {
      if (line.find("usb: port ") != std::string::npos &&
          line.find(" in slot ") != std::string::npos) {
        set_up++;
      }
    }
    if (set_up >= count) return true;
    usleep(USB_SETUP_POLL_MS * 1000);
  }
  return failed("the kernel did not set up " + std::to_string(count) + " USB devices in time") == 0;
}

// device_add or device_del of the plugged device, on the controller's bus.
bool plug(qemu_machine& machine, const std::string& driver, bool add) {
  std::string error;
  std::string command = add ? R"({"execute":"device_add","arguments":{"driver":")" + driver +
                                  R"(","id":"plugged","bus":"xhci.0"}})"
                            : R"({"execute":"device_del","arguments":{"id":"plugged"}})";
  return qmp_execute(machine, command, error) || failed(error) == 0;
}

int script_run(const host_script& script, qemu_machine& machine, uint16_t width, uint16_t height,
               const qemu_config& config, const script_extras& extras) {
  run_state state{machine, width, height, script.file, config.usb, config.tablet, extras};
  int devices = (config.usb ? 2 : 0) + (config.tablet ? 1 : 0);
  if (devices && !usb_devices_wait(config.serial_log, devices)) return 2;
  if (!extras.plug.empty() &&
      (!plug(machine, extras.plug, true) || !usb_devices_wait(config.serial_log, devices + 1))) {
    return 2;
  }
  for (const host_script_step& step : script.steps) {
    int status = find(step)->run(step, state);
    if (status != 0) return status;
  }
  if (extras.plug.empty()) return 0;
  if (!plug(machine, extras.plug, false)) return 2;
  return run_frames(host_script_step{0, 0, {SCRIPT_UNPLUG_FRAMES, 0, 0}, ""}, state);
}

bool screen_write(qemu_machine& machine, uint16_t width, uint16_t height, const std::string& path) {
  std::vector<uint32_t> pixels;
  std::string error;
  if (!qemu_screen(machine, width, height, pixels, error)) return failed(error) == 0;
  return png_write(path.c_str(), pixels.data(), width, height, false);
}
