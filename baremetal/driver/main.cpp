// tessera-qemu: boots the bare-metal kernel in QEMU, as ./run --machine qemu does.
//   tessera-qemu --kernel FILE [--size WxH] [--clock HH:MM:SS] [--script FILE]
//                [--screenshot F.png] [--serial FILE] [--vnc-port N] [--timing]
//                [--firmware bios|uefi --iso FILE] [--display std|virtio|bochs] [--memory SIZE]
//                [--machine-type pc|q35] [--ps2 on|off] [--monitor SOCKET] [--input ps2|usb]
//                [--pointer mouse|tablet] [--hold CODE:MS] [--plug DEVICE]
// --firmware boots the GRUB image (tessera.iso) with SeaBIOS or OVMF instead of giving the kernel
// to QEMU's own loader; the screen is then the 1024x768 of the kernel's request to GRUB, and the
// driver's kernel options (step, clock=) reach the kernel through QEMU's fw_cfg. --monitor gives a
// live run a QMP socket at that path; --ps2 off removes the PS/2 controller, as on many new PCs.
// With --script or --screenshot it runs headless and stepped, with the headless front end's
// scripts and exit codes (0 done, 1 an expect-pixel line failed, 2 bad arguments, a bad or
// unsupported script line, or QEMU failing; the kernel's serial output is shown then). Otherwise
// QEMU shows the screen in its own window when there is a display, or serves it over VNC on
// 127.0.0.1. `--input usb` gives the machine an xHCI controller with a USB keyboard and mouse and
// no PS/2 controller; `--pointer tablet` adds a USB tablet, which then takes a script's moves as
// absolute positions. For trying USB input from a script: `--hold CODE:MS` makes the script's key
// lines of that key code hold the key down MS milliseconds; `--plug DEVICE` (usb-kbd, say) adds
// that QEMU device before the script and removes it after. Over USB a script starts once the
// kernel has set up every device (it says so on serial). The wallpaper and cursor are generated at
// the screen size and given to the kernel as multiboot modules.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "assets/files.h"
#include "baremetal/driver/qemu.h"
#include "baremetal/driver/script_run.h"
#include "hosted/clock.h"

namespace {

struct driver_options {
  qemu_config qemu;
  std::string script;
  std::string screenshot;
  int vnc_port = 5900;
  std::string monitor;  // a live run's QMP socket, for measurements (scripts/measure-idle.sh)
  bool timing = false;
  script_extras extras;
};

constexpr const char* USAGE =
    "usage: tessera-qemu --kernel FILE [--size WxH] [--clock HH:MM:SS] [--script FILE]\n"
    "                    [--screenshot F.png] [--serial FILE] [--vnc-port N] [--timing]\n"
    "                    [--firmware bios|uefi --iso FILE] [--display std|virtio|bochs]\n"
    "                    [--memory SIZE] [--machine-type pc|q35] [--ps2 on|off]\n"
    "                    [--monitor SOCKET] [--input ps2|usb] [--pointer mouse|tablet]\n"
    "                    [--hold CODE:MS] [--plug DEVICE]\n"
    "       tessera-qemu --help\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "tessera-qemu: %s\n%s", problem.c_str(), USAGE);
  return 2;
}

// The options that pick one of a few words: the word's index in the list is the value.
struct choice_option {
  const char* name;
  std::vector<std::string> words;
  void (*set)(qemu_config&, size_t index);
};
const choice_option CHOICE_OPTIONS[] = {
    {"--firmware",
     {"bios", "uefi"},
     [](qemu_config& c, size_t i) { c.firmware = qemu_firmware(QEMU_FIRMWARE_BIOS + i); }},
    {"--ps2", {"on", "off"}, [](qemu_config& c, size_t i) { c.ps2 = i == 0; }},
};

bool choice_value(driver_options& options, const std::string& name, const std::string& value) {
  for (const choice_option& option : CHOICE_OPTIONS) {
    for (size_t i = 0; name == option.name && i < option.words.size(); i++) {
      if (value == option.words[i]) {
        option.set(options.qemu, i);
        return true;
      }
    }
  }
  return false;
}

bool name_is(const char* value, const char* name) {
  return std::strcmp(value, name) == 0;
}

// A memory size QEMU's -m takes: 32M to 65536M, or 1G to 64G.
bool memory_size_valid(const char* value) {
  unsigned size;
  char unit, end;
  if (std::sscanf(value, "%u%c%c", &size, &unit, &end) != 2) return false;
  return (unit == 'M' && size >= 32 && size <= 65536) || (unit == 'G' && size >= 1 && size <= 64);
}

bool option_value(driver_options& options, const std::string& name, const char* value) {
  unsigned w, h, port;
  char end;
  uint32_t seconds;
  if (choice_value(options, name, value))
    return true;
  else if (name == "--kernel")
    options.qemu.kernel = value;
  else if (name == "--iso")
    options.qemu.iso = value;
  else if (name == "--monitor")
    options.monitor = value;
  else if (name == "--script")
    options.script = value;
  else if (name == "--screenshot")
    options.screenshot = value;
  else if (name == "--serial")
    options.qemu.serial_log = value;
  else if (name == "--input" && (std::strcmp(value, "ps2") == 0 || std::strcmp(value, "usb") == 0))
    options.qemu.usb = std::strcmp(value, "usb") == 0;
  else if (name == "--pointer" &&
           (std::strcmp(value, "mouse") == 0 || std::strcmp(value, "tablet") == 0))
    options.qemu.tablet = std::strcmp(value, "tablet") == 0;
  else if (name == "--hold" && std::sscanf(value, "%u:%u%c", &w, &h, &end) == 2 && w > 0 &&
           w < 0x10000 && h <= 10000) {
    options.extras.hold_key = uint16_t(w);
    options.extras.hold_ms = int(h);
  } else if (name == "--plug" && std::strncmp(value, "usb-", 4) == 0 &&
             std::strspn(value, "abcdefghijklmnopqrstuvwxyz-") == std::strlen(value))
    options.extras.plug = value;
  else if (name == "--clock" && host_clock_parse(value, &seconds))
    options.qemu.clock = value;
  else if (name == "--size" && std::sscanf(value, "%ux%u%c", &w, &h, &end) == 2 && w >= 320 &&
           h >= 200 && w <= 4096 && h <= 4096) {
    options.qemu.width = uint16_t(w);
    options.qemu.height = uint16_t(h);
  } else if (name == "--memory" && memory_size_valid(value)) {
    options.qemu.memory = value;
  } else if (name == "--machine-type" && (name_is(value, "pc") || name_is(value, "q35"))) {
    options.qemu.machine = value;
  } else if (name == "--display" && qemu_display_arguments(value, nullptr)) {
    options.qemu.display = value;
  } else if (name == "--vnc-port" && std::sscanf(value, "%u%c", &port, &end) == 1 && port >= 5900 &&
             port < 6000) {
    options.vnc_port = int(port);
  } else {
    return false;
  }
  return true;
}

bool options_read(int argc, char** argv, driver_options& options, std::string& problem) {
  for (int i = 1; i < argc; i++) {
    std::string name = argv[i];
    if (name == "--timing") {
      options.timing = true;
    } else if (i + 1 >= argc || !option_value(options, name, argv[++i])) {
      problem = "bad option " + name;
      return false;
    }
  }
  const qemu_config& q = options.qemu;
  bool firmware = q.firmware != QEMU_FIRMWARE_NONE;
  if (!firmware && q.kernel.empty()) problem = "--kernel is needed (or --firmware and --iso)";
  if (firmware && q.iso.empty()) problem = "--firmware boots an image: --iso is needed";
  if (!firmware && !q.iso.empty()) problem = "--iso is booted by a firmware: add --firmware";
  if (firmware && (q.width != 1024 || q.height != 768)) {
    problem =
        "--size works with --kernel only: the image's GRUB sets the 1024x768 its kernel asks for";
  }
  if (!options.extras.plug.empty() && !q.usb && !q.tablet) {
    problem = "--plug needs a USB controller: add --input usb or --pointer tablet";
  }
  return problem.empty();
}

bool file_write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
}

// The multiboot modules, in a directory of their own.
bool assets_make(qemu_config& config, const std::string& directory) {
  config.wallpaper = directory + "/wallpaper.tga";
  config.cursor = directory + "/cursor.tga";
  return file_write(config.wallpaper, assets_wallpaper_tga(config.width, config.height)) &&
         file_write(config.cursor, assets_cursor_tga());
}

// The kernel's serial output, for a run that failed.
void serial_show(const std::string& path) {
  std::ifstream log(path);
  std::string line;
  while (std::getline(log, line)) std::fprintf(stderr, "  serial: %s\n", line.c_str());
}

int headless(const driver_options& options) {
  host_script script;
  std::string error;
  uint16_t width = options.qemu.width, height = options.qemu.height;
  if (!options.script.empty() && (!host_script_load(options.script, width, height, script, error) ||
                                  !script_check(script, error))) {
    std::fprintf(stderr, "tessera-qemu: %s\n", error.c_str());
    return 2;
  }
  qemu_machine machine;
  int status = 2;
  if (qemu_start(options.qemu, machine, error)) {
    if (options.timing) {
      std::fprintf(stderr, "tessera-qemu: first frame %llu ms after QEMU started\n",
                   static_cast<unsigned long long>(qemu_now_ms() - machine.started_ms));
    }
    if (!qemu_screen_size(machine, &width, &height, error)) {
      std::fprintf(stderr, "tessera-qemu: %s\n", error.c_str());
    } else {
      status = script_run(script, machine, width, height, options.qemu, options.extras);
    }
    if (status == 0 && !options.screenshot.empty() &&
        !screen_write(machine, width, height, options.screenshot)) {
      status = 2;
    }
  } else {
    std::fprintf(stderr, "tessera-qemu: %s\n", error.c_str());
  }
  qemu_stop(machine);
  if (status == 2) serial_show(options.qemu.serial_log);
  return status;
}

// QEMU's own window, or its VNC server when there is no display; ends when QEMU ends.
int live(const driver_options& options) {
  bool window = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  int vnc_display = options.vnc_port - 5900;
  if (!window) {
    std::printf(
        "vnc front end on 127.0.0.1 port %d: point a VNC viewer at 127.0.0.1::%d; Alt + "
        "drag moves a window; Ctrl-C ends\n",
        options.vnc_port, options.vnc_port);
    std::fflush(stdout);
  }
  std::vector<std::string> arguments =
      qemu_arguments(options.qemu, window ? QEMU_WINDOW : QEMU_VNC, qemu_machine{}, vnc_display);
  if (!options.monitor.empty()) {
    arguments.insert(arguments.end(), {"-qmp", "unix:" + options.monitor + ",server=on,wait=off"});
  }
  pid_t pid = qemu_spawn(arguments);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return 2;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(USAGE, stdout);
    return 0;
  }
  driver_options options;
  std::string problem;
  if (!options_read(argc, argv, options, problem)) return usage(problem);
  char directory[] = "/tmp/tessera-assets-XXXXXX";
  if (!mkdtemp(directory) || !assets_make(options.qemu, directory)) {
    return usage("cannot write the wallpaper and cursor to a temporary directory");
  }
  bool stepped = !options.script.empty() || !options.screenshot.empty();
  // Headless runs keep the boot messages out of the terminal unless something fails.
  if (stepped && options.qemu.serial_log.empty()) {
    options.qemu.serial_log = std::string(directory) + "/serial.log";
  }
  int status = stepped ? headless(options) : live(options);
  std::error_code code;
  std::filesystem::remove_all(directory, code);
  return status;
}
