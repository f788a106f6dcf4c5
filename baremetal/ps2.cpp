// The PS/2 controller (8042): keyboard bytes become key codes in the keyboard queue, mouse packets
// move the pointer (input.h), and alt held is the move key. Both devices interrupt (IRQ 1 and 12)
// and share one handler that reads the controller until it is empty and wakes the system. The
// controller is optional (many new PCs have none). Start reading at ps2_interrupt.
#include "baremetal/devices.h"
#include "baremetal/input.h"
#include "baremetal/key_table.h"
#include "baremetal/machine.h"
#include "baremetal/serial.h"
#include "baremetal/tasks.h"

namespace {

constexpr uint16_t PS2_DATA = 0x60, PS2_COMMAND = 0x64;
constexpr uint8_t PS2_STATUS_OUTPUT = 0x01, PS2_STATUS_INPUT = 0x02, PS2_STATUS_MOUSE = 0x20;
constexpr uint8_t PS2_READ_CONFIG = 0x20, PS2_WRITE_CONFIG = 0x60, PS2_ENABLE_MOUSE = 0xA8,
                  PS2_TO_MOUSE = 0xD4;
constexpr uint8_t PS2_STATUS_ABSENT = 0xFF, MOUSE_ACKNOWLEDGE = 0xFA;
constexpr uint64_t PS2_WAIT_MS = 10;  // a command's answer comes within a millisecond
constexpr uint32_t PS2_DRAIN_LIMIT = 16;
constexpr uint8_t PS2_CONFIG_INTERRUPTS = 0x03;  // keyboard and mouse interrupts
constexpr uint8_t PS2_CONFIG_TRANSLATE = 0x40;   // set 1 scan codes, as key_table.h reads them
constexpr uint8_t MOUSE_DEFAULTS = 0xF6, MOUSE_STREAM = 0xF4;
constexpr uint8_t MOUSE_PACKET_SYNC = 0x08, MOUSE_LEFT = 0x01, MOUSE_X_SIGN = 0x10,
                  MOUSE_Y_SIGN = 0x20;

bool extended, left_shift, right_shift, left_alt, right_alt;
uint8_t packet[3];
uint32_t packet_length;

// Every wait on the controller ends after PS2_WAIT_MS: a stuck 8042 (a command never taken, an
// answer that never comes) costs the boot a few waits, never a hang.
bool wait_status(uint8_t mask, uint8_t wanted) {
  uint64_t give_up = time_now() + PS2_WAIT_MS;
  while ((port_in8(PS2_COMMAND) & mask) != wanted) {
    if (time_now() > give_up) return false;
  }
  return true;
}
bool controller_command(uint8_t command) {
  if (!wait_status(PS2_STATUS_INPUT, 0)) return false;
  port_out8(PS2_COMMAND, command);
  return true;
}
bool controller_data(uint8_t value) {
  if (!wait_status(PS2_STATUS_INPUT, 0)) return false;
  port_out8(PS2_DATA, value);
  return true;
}
// The next byte from the controller, or -1 when none came in time.
int controller_read() {
  if (!wait_status(PS2_STATUS_OUTPUT, PS2_STATUS_OUTPUT)) return -1;
  return port_in8(PS2_DATA);
}
bool mouse_command(uint8_t command) {
  return controller_command(PS2_TO_MOUSE) && controller_data(command) &&
         controller_read() == MOUSE_ACKNOWLEDGE;
}

// Bytes left over from the firmware, at most a buffer's worth: a status stuck at "full" ends too.
void controller_drain() {
  for (uint32_t i = 0; i < PS2_DRAIN_LIMIT && (port_in8(PS2_COMMAND) & PS2_STATUS_OUTPUT); i++) {
    port_in8(PS2_DATA);
  }
}

void keyboard_byte(uint8_t byte) {
  if (byte == SCANCODE_EXTENDED) {
    extended = true;
    return;
  }
  bool released = byte & SCANCODE_RELEASE;
  uint8_t code = byte & ~SCANCODE_RELEASE;
  bool was_extended = extended;
  extended = false;
  if (code == SCANCODE_LEFT_SHIFT && !was_extended) left_shift = !released;
  if (code == SCANCODE_RIGHT_SHIFT && !was_extended) right_shift = !released;
  if (code == SCANCODE_ALT) (was_extended ? right_alt : left_alt) = !released;
  input_move_key(INPUT_SOURCE_PS2, left_alt || right_alt);
  if (released) return;
  const key_row* row = key_table_ps2(uint16_t(was_extended ? KEY_TABLE_PS2_EXTENDED | code : code));
  input_key_push(key_table_code(row, left_shift || right_shift));
}

// Motion is applied as it comes, unscaled: QEMU's relative events reach the pointer 1:1.
void mouse_byte(uint8_t byte) {
  if (packet_length == 0 && !(byte & MOUSE_PACKET_SYNC)) return;  // out of step: wait for a start
  packet[packet_length++] = byte;
  if (packet_length < 3) return;
  packet_length = 0;
  int32_t dx = packet[1] - (packet[0] & MOUSE_X_SIGN ? 256 : 0);
  int32_t dy = packet[2] - (packet[0] & MOUSE_Y_SIGN ? 256 : 0);
  input_pointer_move(dx, -dy);
  input_button(INPUT_SOURCE_PS2, packet[0] & MOUSE_LEFT);
}

}  // namespace

bool ps2_init() {
  // No controller: its ports float at 0xFF. (No self-test: on some controllers it resets the
  // configuration, scan code translation included.)
  if (port_in8(PS2_COMMAND) == PS2_STATUS_ABSENT) {
    log_line("ps2: no PS/2 controller; the keyboard and mouse must come from elsewhere");
    return false;
  }
  controller_drain();
  int config = -1;
  bool ready = controller_command(PS2_ENABLE_MOUSE) && controller_command(PS2_READ_CONFIG) &&
               (config = controller_read()) >= 0 && controller_command(PS2_WRITE_CONFIG) &&
               controller_data(uint8_t(config | PS2_CONFIG_INTERRUPTS | PS2_CONFIG_TRANSLATE));
  if (!ready) {
    log_line("ps2: the PS/2 controller does not answer; no keyboard or mouse from it");
    return false;
  }
  bool mouse = mouse_command(MOUSE_DEFAULTS) && mouse_command(MOUSE_STREAM);
  log_line(mouse ? "ps2: keyboard and mouse on" : "ps2: keyboard on, no PS/2 mouse answered");
  return true;
}

void ps2_interrupt() {
  task_wake_system();
  for (uint32_t i = 0; i < PS2_DRAIN_LIMIT; i++) {
    uint8_t status = port_in8(PS2_COMMAND);
    if (!(status & PS2_STATUS_OUTPUT)) return;
    uint8_t byte = port_in8(PS2_DATA);
    if (status & PS2_STATUS_MOUSE) {
      mouse_byte(byte);
    } else {
      keyboard_byte(byte);
    }
  }
}
