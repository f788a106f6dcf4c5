// The script commands for QEMU: a table from command name to what it sends. Start reading at
// script_run.
#include "baremetal/driver/script_run.h"

#include <cstdio>
#include <cstring>

#include "baremetal/scancodes.h"
#include "script/png.h"

namespace {

struct run_state {
  qemu_machine& machine;
  uint16_t width;
  uint16_t height;
  const std::string& file;
  int pointer_x = 0;  // where the kernel's pointer is: it starts at the top-left corner
  int pointer_y = 0;
};

int failed(const std::string& error) {
  std::fprintf(stderr, "tessera-qemu: %s\n", error.c_str());
  return 2;
}

int input(run_state& state, const std::string& events) {
  std::string error;
  std::string command = R"({"execute":"input-send-event","arguments":{"events":[)" + events + "]}}";
  return qmp_execute(state.machine, command, error) ? 0 : failed(error);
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

// The scan code (QEMU's number: extended keys have bit 7 set) that types `code`, and whether
// shift must be held; false when no key of the table gives it.
bool key_scancode(uint16_t code, int* number, bool* shift) {
  for (int pass = 0; pass < 2; pass++) {
    for (uint8_t i = 1; i < SCANCODE_KEY_COUNT; i++) {
      if ((pass ? SCANCODE_KEYS[i].shifted : SCANCODE_KEYS[i].plain) == code) {
        *number = i;
        *shift = pass;
        return true;
      }
    }
  }
  for (const scancode_extended_key& key : SCANCODE_EXTENDED_KEYS) {
    if (key.key == code) {
      *number = SCANCODE_RELEASE | key.code;
      *shift = false;
      return true;
    }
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

// Relative motion from where the pointer is; the kernel applies it 1:1.
int run_move(const host_script_step& step, run_state& state) {
  int dx = int(step.values[0]) - state.pointer_x, dy = int(step.values[1]) - state.pointer_y;
  state.pointer_x = int(step.values[0]);
  state.pointer_y = int(step.values[1]);
  return input(state, R"({"type":"rel","data":{"axis":"x","value":)" + std::to_string(dx) +
                          R"(}},{"type":"rel","data":{"axis":"y","value":)" + std::to_string(dy) +
                          "}}");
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

// One press and release of the key that types `code`, with shift around it where needed; one
// QMP command per key, as a keyboard sends them one after another.
int press(uint16_t code, run_state& state) {
  int number = 0;
  bool shift = false;
  key_scancode(code, &number, &shift);  // script_check made sure it exists
  std::string events =
      key_event(key_number(number), true) + "," + key_event(key_number(number), false);
  if (shift) events = key_event(KEY_SHIFT, true) + "," + events + "," + key_event(KEY_SHIFT, false);
  return input(state, events);
}

int run_key(const host_script_step& step, run_state& state) {
  return press(uint16_t(step.values[0]), state);
}

int run_type(const host_script_step& step, run_state& state) {
  for (char c : step.text) {
    int status = press(uint8_t(c), state);
    if (status != 0) return status;
  }
  return 0;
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
    {"type", run_type},
    {"screenshot", run_screenshot},
    {"expect-pixel", run_expect_pixel},
};

const command_run* find(const host_script_step& step) {
  for (const command_run& command : COMMANDS) {
    if (std::strcmp(command.name, host_script_command_name(step)) == 0) return &command;
  }
  return nullptr;
}

// The key codes a step presses: a key line's one, each character of a type line's text.
std::vector<uint16_t> pressed_codes(const host_script_step& step) {
  const char* command = host_script_command_name(step);
  if (std::strcmp(command, "key") == 0) return {uint16_t(step.values[0])};
  if (std::strcmp(command, "type") == 0) return {step.text.begin(), step.text.end()};
  return {};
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
    for (uint16_t code : pressed_codes(step)) {
      if (!key_scancode(code, &number, &shift)) {
        error = where + "no PS/2 key types key code " + std::to_string(code);
        return false;
      }
    }
  }
  return true;
}

int script_run(const host_script& script, qemu_machine& machine, uint16_t width, uint16_t height) {
  run_state state{machine, width, height, script.file};
  for (const host_script_step& step : script.steps) {
    int status = find(step)->run(step, state);
    if (status != 0) return status;
  }
  return 0;
}

bool screen_write(qemu_machine& machine, uint16_t width, uint16_t height, const std::string& path) {
  std::vector<uint32_t> pixels;
  std::string error;
  if (!qemu_screen(machine, width, height, pixels, error)) return failed(error) == 0;
  return png_write(path.c_str(), pixels.data(), width, height, false);
}
