// Starting QEMU and talking to it: unix sockets that QEMU connects to (QMP and the kernel's COM2),
// QMP commands one line at a time, and screendumps read back from PPM. Every wait is bounded.
// Start reading at qemu_start.
#include "baremetal/driver/qemu.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "baremetal/fw_cfg.h"
#include "baremetal/serial.h"

namespace {

constexpr int CONNECT_WAIT_MS = 30000;  // QEMU starting up on a busy machine
constexpr int FRAME_WAIT_MS = 60000;    // one iteration of an unoptimised build under emulation
constexpr int QMP_WAIT_MS = 30000;
constexpr int QUIT_WAIT_MS = 10000;
// The longest accept_within goes before it looks again whether QEMU has died; a full
// CONNECT_WAIT_MS is then 30000 / 100 = 300 looks.
constexpr int POLL_SLICE_MS = 100;
// Caps the text held while a line has no end yet: 1 MiB, after which qmp_line gives up.
constexpr uint64_t QMP_LINE_MAX = 1 << 20;

// QEMU connects to these sockets as a client while it starts, so they must be listening before it
// is spawned. Returns -1 on failure with no descriptor left open.
int listen_unix(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte of sun_path has to remain for the terminating zero, which the zeroed address already
  // supplies; hence >= and not >.
  if (path.size() >= sizeof address.sun_path) return -1;
  // Close-on-exec keeps the listener from being inherited by the QEMU process forked later.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  path.copy(address.sun_path, path.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True also when the other side has hung up, so callers learn of the end from the read that
// follows. A failed poll counts as not readable.
bool readable_within(int fd, int ms) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, ms) > 0;
}

// A connection from QEMU, unless it ends or the time runs out first.
int accept_within(int listener, pid_t qemu, int ms) {
  // Takes ownership of the listener and closes it on every path, whether or not a connection came.
  int fd = -1;
  for (int waited = 0; fd < 0 && waited < ms; waited += POLL_SLICE_MS) {
    if (readable_within(listener, POLL_SLICE_MS)) {
      fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } else if (waitpid(qemu, nullptr, WNOHANG) != 0) {
      break;
    }
  }
  close(listener);
  return fd;
}

// MSG_NOSIGNAL turns a write to a QEMU that has gone into a false return instead of a SIGPIPE that
// would end the driver. A partial send counts as failure; the commands are short.
bool write_all(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// One line from QMP, skipping the asynchronous events QEMU sends between replies.
bool qmp_line(qemu_machine& machine, std::string& line) {
  for (;;) {
    // A read may bring half a line or several, so the surplus stays in machine.received for the
    // next call. Whole lines are used up before the socket is read again, since poll would not
    // report text already taken from it.
    size_t end = machine.received.find('\n');
    if (end != std::string::npos) {
      line = machine.received.substr(0, end);
      machine.received.erase(0, end + 1);
      if (line.find("\"event\"") == std::string::npos) return true;
      continue;
    }
    char buffer[4096];
    if (machine.received.size() > QMP_LINE_MAX || !readable_within(machine.qmp, QMP_WAIT_MS)) {
      return false;
    }
    ssize_t count = read(machine.qmp, buffer, sizeof buffer);
    if (count <= 0) return false;
    machine.received.append(buffer, size_t(count));
  }
}

// The kernel's next frame announcement; the firmware's console text on the same port is passed
// over. The whole wait is bounded, however much text comes.
bool step_byte(qemu_machine& machine, std::string& error) {
  uint64_t deadline = qemu_now_ms() + FRAME_WAIT_MS;
  char byte = 0;
  // Reading single bytes leaves whatever follows the announcement in the socket. Testing now <
  // deadline first keeps the timeout passed to poll above zero; a negative one would wait for
  // ever.
  for (uint64_t now = qemu_now_ms(); byte != SERIAL_STEP_FRAME && now < deadline;
       now = qemu_now_ms()) {
    if (!readable_within(machine.step, int(deadline - now)) || read(machine.step, &byte, 1) != 1) {
      break;
    }
  }
  if (byte == SERIAL_STEP_FRAME) return true;
  error = "the bare-metal kernel announced no frame (it stopped, faulted or QEMU ended)";
  return false;
}

// The size in a binary PPM's header ("P6 W H 255"), leaving the file at the first pixel.
bool ppm_header(std::ifstream& file, unsigned* width, unsigned* height) {
  std::string magic;
  unsigned depth = 0;
  if (!(file >> magic >> *width >> *height >> depth) || magic != "P6" || depth != 255) return false;
  // Extraction stops right after "255", so exactly one whitespace byte is left to drop. Skipping
  // more could eat pixels, whose bytes may have the values of spaces or newlines.
  file.get();
  return true;
}

// A binary PPM of exactly width x height.
bool ppm_read(const std::string& path, uint16_t width, uint16_t height,
              std::vector<uint32_t>& pixels) {
  std::ifstream file(path, std::ios::binary);
  unsigned w = 0, h = 0;
  if (!ppm_header(file, &w, &h) || w != width || h != height) return false;
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  // A file cut short fails here, before the caller's pixels are touched.
  if (!file.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()))) return false;
  pixels.resize(size_t(width) * height);
  // Three bytes become one opaque 0xAARRGGBB word: 28, 72, 92 gives 0xFF1C485C.
  for (size_t i = 0; i < pixels.size(); i++) {
    pixels[i] =
        0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  }
  return true;
}

// The path goes into the JSON unescaped, so it must hold no quote or backslash.
bool screendump(qemu_machine& machine, const std::string& path, std::string& error) {
  return qmp_execute(machine,
                     R"({"execute":"screendump","arguments":{"filename":")" + path + "\"}}", error);
}

bool connect_lines(qemu_machine& machine, int qmp_listener, int step_listener, std::string& error) {
  // Both accepts run even if the first fails, because each one closes its own listener. The order
  // in which QEMU connects does not matter: the listen backlog holds the other connection.
  machine.step = accept_within(step_listener, machine.pid, CONNECT_WAIT_MS);
  machine.qmp = accept_within(qmp_listener, machine.pid, CONNECT_WAIT_MS);
  std::string greeting;
  if (machine.step < 0 || machine.qmp < 0 || !qmp_line(machine, greeting)) {
    error = "QEMU did not connect (is qemu-system-x86_64 installed?)";
    return false;
  }
  // QMP refuses other commands until this one. The greeting has to be read before it, or it would
  // be taken for the reply.
  return qmp_execute(machine, R"({"execute":"qmp_capabilities"})", error);
}

// The xHCI controller with the USB input devices asked for, on its bus xhci.0 (where --plug adds
// more).
std::vector<std::string> usb_arguments(const qemu_config& config) {
  std::vector<std::string> arguments;
  // The controller must precede the devices that name its bus. A tablet alone brings it too,
  // without the USB keyboard and mouse.
  if (config.usb || config.tablet) arguments = {"-device", "qemu-xhci,id=xhci"};
  if (config.usb) {
    arguments.insert(arguments.end(),
                     {"-device", "usb-kbd,bus=xhci.0", "-device", "usb-mouse,bus=xhci.0"});
  }
  if (config.tablet) arguments.insert(arguments.end(), {"-device", "usb-tablet,bus=xhci.0"});
  return arguments;
}

// The kernel through QEMU's multiboot loader, with the options on its command line; or the GRUB
// image, whose command line is its grub.cfg's, with the options through fw_cfg.
std::vector<std::string> boot_arguments(const qemu_config& config, const std::string& options) {
  // QEMU splits -initrd at commas into modules, the wallpaper first and the cursor second. The
  // options already start with a space, so they append directly: "size=1024x768 clock=10:00:00
  // step".
  if (config.firmware == QEMU_FIRMWARE_NONE) {
    return {"-kernel",
            config.kernel,
            "-initrd",
            config.wallpaper + "," + config.cursor,
            "-append",
            "size=" + std::to_string(config.width) + "x" + std::to_string(config.height) + options};
  }
  std::vector<std::string> arguments = {"-cdrom", config.iso};
  if (config.firmware == QEMU_FIRMWARE_UEFI)
    arguments.insert(arguments.end(), {"-bios", QEMU_OVMF});
  // Besides avoiding an empty entry, this guards substr(1), which drops the leading space and
  // would throw on an empty string.
  if (!options.empty()) {
    arguments.insert(arguments.end(), {"-fw_cfg", std::string("name=") + FW_CFG_OPTIONS_FILE +
                                                      ",string=" + options.substr(1)});
  }
  return arguments;
}

}  // namespace

// Returns -1 only when fork fails. A QEMU that cannot be executed still yields a valid pid, and
// shows up as a child that exits with 127.
pid_t qemu_spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    std::perror("tessera-qemu: qemu-system-x86_64");
    // _exit skips the parent's exit handlers and the stdio buffers copied by fork, which would
    // otherwise be flushed twice.
    _exit(127);
  }
  return pid;
}

// The monotonic clock keeps deadlines right when the wall clock is set. 5 s and 250000000 ns give
// 5250.
uint64_t qemu_now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

bool qemu_display_arguments(const std::string& display, std::vector<std::string>* arguments) {
  struct display_device {
    const char* name;
    std::vector<std::string> arguments;
  };
  static const display_device devices[] = {
      // room for the largest screen, 4096 x 4096 x 32 bits
      {"std", {"-vga", "std", "-global", "VGA.vgamem_mb=64"}},
      {"virtio", {"-vga", "virtio"}},
      {"bochs", {"-vga", "none", "-device", "bochs-display,vgamem=64M"}},
  };
  for (const display_device& device : devices) {
    if (display != device.name) continue;
    // With a null list the call only checks the name, as the option parser does.
    if (arguments)
      arguments->insert(arguments->end(), device.arguments.begin(), device.arguments.end());
    return true;
  }
  return false;
}

std::vector<std::string> qemu_arguments(const qemu_config& config, qemu_display display,
                                        const qemu_machine& machine, int vnc_display) {
  // In stepped mode machine.directory must already be set, as the socket paths are built from it;
  // the other modes do not read it, so an empty machine will do.
  std::string options;  // each with a space before it
  if (!config.clock.empty()) options += " clock=" + config.clock;
  if (display == QEMU_STEPPED) options += " step";
  std::vector<std::string> arguments = {
      "qemu-system-x86_64",
      "-machine",
      config.ps2 && !config.usb ? config.machine : config.machine + ",i8042=off",
      "-accel",
      "tcg",
      "-m",
      config.memory,
      "-nic",
      "none",
      "-no-reboot",
      "-serial",
      config.serial_log.empty() ? "stdio" : "file:" + config.serial_log};
  qemu_display_arguments(config.display, &arguments);
  for (const auto& part : {usb_arguments(config), boot_arguments(config, options)}) {
    arguments.insert(arguments.end(), part.begin(), part.end());
  }
  if (display == QEMU_VNC) {
    arguments.insert(arguments.end(),
                     {"-display", "none", "-vnc", "127.0.0.1:" + std::to_string(vnc_display)});
  }
  // The order of the -serial options assigns the ports: the log above is COM1, so this socket
  // becomes COM2.
  if (display == QEMU_STEPPED) {
    arguments.insert(arguments.end(),
                     {"-display", "none", "-serial", "unix:" + machine.directory + "/step.sock",
                      "-qmp", "unix:" + machine.directory + "/qmp.sock"});
  }
  return arguments;
}

// On success the kernel has announced its first frame. On failure the machine may be half set up,
// with a process, sockets or a directory, so qemu_stop must follow either way.
bool qemu_start(const qemu_config& config, qemu_machine& machine, std::string& error) {
  char directory[] = "/tmp/tessera-qemu-XXXXXX";
  if (!mkdtemp(directory)) {
    error = "cannot make a temporary directory";
    return false;
  }
  machine.directory = directory;
  int qmp_listener = listen_unix(machine.directory + "/qmp.sock");
  int step_listener = listen_unix(machine.directory + "/step.sock");
  machine.started_ms = qemu_now_ms();
  if (qmp_listener >= 0 && step_listener >= 0) {
    machine.pid = qemu_spawn(qemu_arguments(config, QEMU_STEPPED, machine, 0));
  }
  // Covers a failed listener as well as a failed fork, provided pid was negative on entry.
  if (machine.pid < 0) {
    // Without QEMU no connection comes to close them (accept_within does that).
    if (qmp_listener >= 0) close(qmp_listener);
    if (step_listener >= 0) close(step_listener);
    error = "cannot start QEMU";
    return false;
  }
  return connect_lines(machine, qmp_listener, step_listener, error) && step_byte(machine, error);
}

// Answers the announcement already received with one byte, then waits for the next, so each call
// advances the kernel by one announced frame.
bool qemu_frame(qemu_machine& machine, std::string& error) {
  if (!write_all(machine.step, "G")) {
    error = "QEMU has ended";
    return false;
  }
  return step_byte(machine, error);
}

// Replies are paired with commands by order alone, so one command must be answered before the next
// is sent.
bool qmp_execute(qemu_machine& machine, const std::string& command, std::string& error) {
  std::string reply;
  if (!write_all(machine.qmp, command + "\n") || !qmp_line(machine, reply)) {
    error = "QEMU did not answer " + command;
    return false;
  }
  if (reply.find("\"return\"") != std::string::npos) return true;
  error = "QEMU refused " + command + ": " + reply;
  return false;
}

bool qemu_screen(qemu_machine& machine, uint16_t width, uint16_t height,
                 std::vector<uint32_t>& pixels, std::string& error) {
  std::string path = machine.directory + "/screen.ppm";
  if (!screendump(machine, path, error)) return false;
  if (ppm_read(path, width, height, pixels)) return true;
  error = "the screendump is not a " + std::to_string(width) + "x" + std::to_string(height) +
          " picture";
  return false;
}

bool qemu_screen_size(qemu_machine& machine, uint16_t* width, uint16_t* height,
                      std::string& error) {
  std::string path = machine.directory + "/screen.ppm";
  std::ifstream file;
  unsigned w = 0, h = 0;
  if (!screendump(machine, path, error)) return false;
  file.open(path, std::ios::binary);
  // The upper bounds make the casts to 16 bits lossless; width and height stay unchanged on
  // failure.
  if (!ppm_header(file, &w, &h) || w == 0 || h == 0 || w > 65535 || h > 65535) {
    error = "the screendump is no picture";
    return false;
  }
  *width = uint16_t(w);
  *height = uint16_t(h);
  return true;
}

// Copes with a machine at any stage of starting, but closes descriptors without resetting them, so
// call it once per machine.
void qemu_stop(qemu_machine& machine) {
  std::string ignored;
  if (machine.qmp >= 0) qmp_execute(machine, R"({"execute":"quit"})", ignored);
  for (int fd : {machine.qmp, machine.step}) {
    if (fd >= 0) close(fd);
  }
  uint64_t deadline = qemu_now_ms() + QUIT_WAIT_MS;
  // After the kill, the blocking waitpid reaps the process and the next test gets -1, which ends
  // the loop. The same happens at once if accept_within had reaped it.
  while (machine.pid > 0 && waitpid(machine.pid, nullptr, WNOHANG) == 0) {
    if (qemu_now_ms() > deadline) {
      kill(machine.pid, SIGKILL);
      waitpid(machine.pid, nullptr, 0);
    }
    usleep(10000);
  }
  std::error_code code;
  // Comes last, once QEMU can no longer write into the directory.
  if (!machine.directory.empty()) std::filesystem::remove_all(machine.directory, code);
}
