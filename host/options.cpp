// Command-line options: one table row per option, each with the function that takes its value.
// Start reading at host_options_parse.
#include "host/options.h"

#include <set>

#include "hosted/clock.h"
#include "hosted/quote.h"

// Turns argv into a host_options in two stages. The loop in host_options_parse looks each name up
// in the table and lets its row's function write straight into the caller's struct; rules that
// involve several options run after the loop, so the order of options on the command line does not
// change the outcome. The first failure ends the parse with a reason and leaves earlier values in
// the struct, so its contents count only after a true result. The usage text is separate from the
// table: a new option needs a row there and a line here.
const char HOST_USAGE[] =
    "usage: tessera [--frontend headless|sdl|vnc] [--size WxH] [--assets DIR] [--script FILE]\n"
    "               [--frames N] [--screenshot FILE.png] [--clock HH:MM:SS]\n"
    "               [--vnc-listen ADDR] [--vnc-port N] [--http-port N]\n"
    "               [--vnc-password-file FILE] [--vnc-view-password-file FILE]\n"
    "               [--vnc-insecure] [--tls-cert FILE --tls-key FILE]\n"
    "       tessera --preview FILE.json [--size WxH] --screenshot FILE.png\n"
    "       tessera --help | --version\n"
    "\n"
    "  --frontend NAME      headless (writes PNG files), sdl (a window) or vnc (a VNC server;\n"
    "                       a browser page too); default: headless when --script, --frames\n"
    "                       or --screenshot is given, else sdl with a display, else vnc\n"
    "  --size WxH           screen size, 64x64 to 4096x4096 (default 1024x768; 300x200 for\n"
    "                       --preview)\n"
    "  --assets DIR         read wallpaper.tga and cursor.tga from DIR instead of the built-in\n"
    "                       ones, which are made at the screen size\n"
    "  --script FILE        headless: run the script's lines (frames, move, down, up, movekey,\n"
    "                       key, exec, clock, screenshot, expect-pixel)\n"
    "  --frames N           headless: main-loop iterations after the script (default 1 without\n"
    "                       a script, 0 with one)\n"
    "  --screenshot FILE    write the screen as PNG at the end\n"
    "  --clock HH:MM:SS     headless: the wall clock (default 12:00:00); it stands still\n"
    "  --vnc-listen ADDR    vnc: address to listen on (default 127.0.0.1)\n"
    "  --vnc-port N         vnc: port for VNC viewers (default 5900)\n"
    "  --http-port N        vnc: port of the browser page (default the VNC port - 100: 5800)\n"
    "  --vnc-password-file FILE\n"
    "                       vnc: the password viewers must give, the first line of a file\n"
    "                       only its owner can read (or set TESSERA_VNC_PASSWORD); needed\n"
    "                       off loopback\n"
    "  --vnc-view-password-file FILE\n"
    "                       vnc: a second password, for viewers who only watch\n"
    "  --vnc-insecure       vnc: listen off loopback without a password (anyone who can reach\n"
    "                       the port controls the desktop)\n"
    "  --tls-cert FILE, --tls-key FILE\n"
    "                       vnc: serve the browser page over https and wss\n"
    "  --preview FILE.json  draw a window from an interface text into --screenshot and exit\n"
    "\n"
    "Exit status: 0 done (sdl, vnc: the window closed, or Ctrl-C), 1 an expect line failed,\n"
    "2 bad arguments, a bad script line, a file that cannot be written, a front end that cannot\n"
    "start (sdl without a display, a VNC or page port taken, no password off loopback), or a\n"
    "script or interface text that is not a regular file of at most 1 MiB, 3 programs that did\n"
    "not end within 2 seconds of being asked at the end (they are named). A missing, bad or\n"
    "undecodable wallpaper or cursor is named on stderr with the reason; the desktop is then\n"
    "black and the pointer invisible.\n";

namespace {

using option_apply = bool (*)(host_options& options, const char* value);

// `apply` gets a null value when `takes_value` is false, so only functions that ignore the value
// may stand in such a row.
struct option_row {
  const char* name;
  bool takes_value;
  bool preview_allows;  // may stand beside --preview
  const char* expects;  // what a value must look like, for the error message
  option_apply apply;
};

// Accepts bare decimal digits, with no sign, space or suffix, and writes *value only on success.
bool parse_number(const char* text, uint64_t max, uint64_t* value) {
  if (*text == '\0') return false;
  uint64_t number = 0;
  for (; *text; text++) {
    if (*text < '0' || *text > '9') return false;
    number = number * 10 + uint64_t(*text - '0');
    // Checked after each digit, not at the end, so a long digit string is refused before the
    // number can wrap. With max 65535, "70000" passes 7, 70, 700 and 7000 and is refused at 70000.
    if (number > max) return false;
  }
  *value = number;
  return true;
}

// Copies the range because parse_number reads up to a zero byte. An empty range, as in "x600", is
// refused there.
bool parse_side(const char* text, const char* end, uint16_t* side) {
  std::string digits(text, end);
  uint64_t value;
  if (!parse_number(digits.c_str(), HOST_SIZE_MAX, &value) || value < HOST_SIZE_MIN) return false;
  *side = uint16_t(value);
  return true;
}

// Splits at the first 'x': "800x600" gives width 800 and height 600, while in "800x600x2" the
// height part is "600x2" and fails.
bool apply_size(host_options& o, const char* value) {
  const char* x = value;
  while (*x && *x != 'x') x++;
  if (*x != 'x' || !parse_side(value, x, &o.width)) return false;
  const char* end = x + 1;
  while (*end) end++;
  // The assignment sets size_given only when both sides were good, which later keeps the preview's
  // default size from replacing them.
  return o.size_given = parse_side(x + 1, end, &o.height);
}

// A name accepted here also needs a row in main.cpp's FRONTENDS, or the run ends there as an
// unknown front end.
bool apply_frontend(host_options& o, const char* value) {
  o.frontend = value;
  return o.frontend == "headless" || o.frontend == "sdl" || o.frontend == "vnc";
}

bool apply_frames(host_options& o, const char* value) {
  uint64_t frames;
  if (!parse_number(value, HOST_FRAMES_MAX, &frames)) return false;
  // 0 is a valid count and differs from the default -1: run_frontend takes any value from 0 up as
  // a sign of a headless run.
  o.frames = int64_t(frames);
  return true;
}

bool parse_port(const char* value, uint16_t* port) {
  uint64_t number;
  // Port 0 is refused because http_port uses 0 for "not given", which check_vnc then replaces.
  if (!parse_number(value, 65535, &number) || number == 0) return false;
  *port = uint16_t(number);
  return true;
}

bool apply_port(host_options& o, const char* value) {
  return parse_port(value, &o.vnc_port);
}
bool apply_http_port(host_options& o, const char* value) {
  return parse_port(value, &o.http_port);
}

bool apply_clock(host_options& o, const char* value) {
  return host_clock_parse(value, &o.clock);
}

// The options that only name something (a file, a directory, an address) take any non-empty
// value; the ones without a value set a flag.
template <std::string host_options::*field>
bool apply_text(host_options& o, const char* value) {
  // The member pointer is a template argument, so each field gets a plain function that fits
  // option_apply.
  o.*field = value;
  return !(o.*field).empty();
}

template <bool host_options::*flag>
bool apply_flag(host_options& o, const char*) {
  // The assignment yields true, so a flag cannot fail and its null value never reaches the error
  // message in host_options_parse.
  return o.*flag = true;
}

constexpr option_row OPTIONS[] = {
    {"--frontend", true, false, "headless, sdl or vnc", apply_frontend},
    {"--size", true, true, "WxH, each side 64 to 4096", apply_size},
    {"--assets", true, false, "a directory", apply_text<&host_options::assets>},
    {"--script", true, false, "a file", apply_text<&host_options::script>},
    {"--frames", true, false, "a count of iterations", apply_frames},
    {"--screenshot", true, true, "a file name", apply_text<&host_options::screenshot>},
    {"--clock", true, false, "HH:MM:SS", apply_clock},
    {"--vnc-listen", true, false, "an address", apply_text<&host_options::vnc_listen>},
    {"--vnc-port", true, false, "a port from 1 to 65535", apply_port},
    {"--http-port", true, false, "a port from 1 to 65535", apply_http_port},
    {"--vnc-password-file", true, false, "a file", apply_text<&host_options::vnc_password_file>},
    {"--vnc-view-password-file", true, false, "a file",
     apply_text<&host_options::vnc_view_password_file>},
    {"--vnc-insecure", false, false, "", apply_flag<&host_options::vnc_insecure>},
    {"--tls-cert", true, false, "a PEM file", apply_text<&host_options::tls_cert>},
    {"--tls-key", true, false, "a PEM file", apply_text<&host_options::tls_key>},
    {"--preview", true, true, "an interface file", apply_text<&host_options::preview>},
    {"--help", false, true, "", apply_flag<&host_options::help>},
    {"--version", false, true, "", apply_flag<&host_options::version>},
};

// Compares whole names, so "--size=800x600" is unknown. The row returned lives in the constant
// table and stays valid for the whole run.
const option_row* find_option(const std::string& name) {
  for (const option_row& row : OPTIONS) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// --preview draws one window and nothing else: it takes only the options that row allows.
bool check_preview(const host_options& options, const std::set<std::string>& given,
                   std::string& error) {
  if (options.preview.empty()) return true;
  for (const std::string& name : given) {
    // No null check is needed: `given` holds only names that host_options_parse has already found.
    // The set is sorted, so with both --script and --frames the message names --frames, whatever
    // their order.
    if (!find_option(name)->preview_allows) {
      error = name + " cannot be used with --preview";
      return false;
    }
  }
  // main answers --help and --version before it draws a preview, so these need no output file.
  if (options.screenshot.empty() && !options.help && !options.version) {
    error = "--preview needs --screenshot FILE.png";
    return false;
  }
  return true;
}

// The browser page's port defaults to the VNC port - 100, as VNC servers put theirs (5800 +
// display beside 5900 + display); it must differ from the VNC port. TLS needs both its files.
bool check_vnc(host_options& options, std::string& error) {
  if (options.http_port == 0) {
    // Without this test, port 100 would give 0 and port 50 would wrap to 65486. The lowest port
    // that passes is 101, which gives 1.
    if (options.vnc_port <= HOST_HTTP_PORT_BELOW_VNC) {
      error = "--vnc-port " + std::to_string(options.vnc_port) + " needs --http-port";
      return false;
    }
    options.http_port = uint16_t(options.vnc_port - HOST_HTTP_PORT_BELOW_VNC);
  }
  // A derived port is 100 lower, so only an explicit --http-port can collide, for instance 5900
  // beside the default VNC port.
  if (options.http_port == options.vnc_port) {
    error = "--http-port must differ from --vnc-port";
    return false;
  }
  if (options.tls_cert.empty() != options.tls_key.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  return true;
}

}  // namespace

bool host_options_parse(int argc, const char* const* argv, host_options& options,
                        std::string& error) {
  std::set<std::string> given;
  for (int i = 1; i < argc; i++) {
    std::string name = argv[i];
    const option_row* row = find_option(name);
    if (!row) {
      error = "unknown option '" + host_quote(name) + "' (see tessera --help)";
      return false;
    }
    // insert reports false for a name already in the set, so a repeated option is an error and not
    // a silent override.
    if (!given.insert(name).second) {
      error = name + " given twice";
      return false;
    }
    const char* value = nullptr;
    if (row->takes_value) {
      if (i + 1 >= argc) {
        error = name + " needs a value: " + row->expects;
        return false;
      }
      // Takes the next argument as it stands, even one that looks like an option: "--script
      // --frames" names a script file "--frames".
      value = argv[++i];
    }
    if (!row->apply(options, value)) {
      error = name + " needs " + row->expects + ", not '" + host_quote(value) + "'";
      return false;
    }
  }
  // Waits until the loop is done because --size may follow --preview.
  if (!options.preview.empty() && !options.size_given) {
    options.width = HOST_PREVIEW_WIDTH;
    options.height = HOST_PREVIEW_HEIGHT;
  }
  // The VNC check runs for every front end and comes first, so its message wins when both checks
  // would fail.
  return check_vnc(options, error) && check_preview(options, given, error);
}
