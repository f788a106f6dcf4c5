// The script commands: a table of names, the kinds of their values and what each does. Start
// reading at host_script_parse and host_script_run.
#include "script/script.h"

#include <cstdio>
#include <sstream>

#include "hosted/clock.h"
#include "hosted/files.h"
#include "hosted/input.h"
#include "hosted/quote.h"
#include "kernel/keys.h"
#include "script/png.h"

namespace {

// Turns a script's text into checked steps, then executes them. host_script_parse splits each line
// into words, finds the command in COMMANDS and reads its values through VALUE_READERS, so a step
// holds a row index, plain numbers and at most one text. host_script_run later uses that index to
// call the row's function and stops at the first non-zero status. Positions are bounded only while
// parsing, so a script must run on a target of the screen size it was parsed for.
enum value_kind : uint8_t {
  VALUE_COUNT,   // a number of iterations
  VALUE_X,       // a column of the screen
  VALUE_Y,       // a row of the screen
  VALUE_SWITCH,  // on or off
  VALUE_KEY,     // a key code 1 to 65535, decimal or 0x hexadecimal, or a key's name
  VALUE_CLOCK,   // HH:MM:SS
  VALUE_TEXT,    // a program or file name
  VALUE_COLOUR,  // 0xAARRGGBB
  VALUE_LINE,    // printable characters to the end of the line, '#' and spaces included
  VALUE_KIND_COUNT,
};

using command_run = int (*)(const host_script_step& step, const host_script_target& target,
                            const std::string& file);

// value_count is stored because the unused entries of kinds are zero, which is also VALUE_COUNT,
// so the array alone cannot tell how many values a command takes.
struct command_row {
  const char* name;
  value_kind kinds[HOST_SCRIPT_MAX_VALUES];
  int value_count;
  command_run run;
};

int run_frames(const host_script_step& step, const host_script_target& target, const std::string&) {
  for (uint64_t i = 0; i < step.values[0]; i++) target.iterate();
  return 0;
}

// The casts lose nothing for a parsed step: read_x and read_y keep positions below the 16-bit
// width and height.
int run_move(const host_script_step& step, const host_script_target&, const std::string&) {
  host_input_pointer(uint16_t(step.values[0]), uint16_t(step.values[1]));
  return 0;
}

int run_down(const host_script_step&, const host_script_target&, const std::string&) {
  host_input_button(true);
  return 0;
}

int run_up(const host_script_step&, const host_script_target&, const std::string&) {
  host_input_button(false);
  return 0;
}

int run_movekey(const host_script_step& step, const host_script_target&, const std::string&) {
  host_input_move_key(step.values[0] != 0);
  return 0;
}

// Names and numbers arrive here alike, as read_key has already turned a name into its code.
int run_key(const host_script_step& step, const host_script_target&, const std::string&) {
  host_input_key(uint16_t(step.values[0]));
  return 0;
}

// Every printable character's key code is the character itself.
int run_type(const host_script_step& step, const host_script_target&, const std::string&) {
  // The cast goes through uint8_t because char may be signed, and a negative value would widen to
  // a wrong 16-bit code.
  for (char c : step.text) host_input_key(uint8_t(c));
  return 0;
}

// The kernel's exec does nothing for a name it does not know; a script says so, as a typo
// would otherwise pass unnoticed.
int run_exec(const host_script_step& step, const host_script_target& target,
             const std::string& file) {
  if (target.table->exec(step.text.data(), step.text.size(), 0, 0) == 0) {
    std::fprintf(stderr, "tessera: %s:%u: exec: no program is called '%s'; the line does nothing\n",
                 host_quote(file, HOST_QUOTE_PATH_BYTES).c_str(), step.line,
                 host_quote(step.text).c_str());
  }
  // An unknown program is reported but does not fail the run: status 0 lets the following steps go
  // on.
  return 0;
}

int run_clock(const host_script_step& step, const host_script_target&, const std::string&) {
  host_clock_set_wall(uint32_t(step.values[0]));
  return 0;
}

// Prints nothing itself, since png_write reports its own failure; status 2 then ends the run.
int run_screenshot(const host_script_step& step, const host_script_target& target,
                   const std::string&) {
  return png_write(step.text.c_str(), target.framebuffer, target.width, target.height, false) ? 0
                                                                                              : 2;
}

// Compares all 32 bits, alpha included, although a screenshot of the same pixel ignores its alpha.
int run_expect_pixel(const host_script_step& step, const host_script_target& target,
                     const std::string& file) {
  uint64_t x = step.values[0], y = step.values[1];
  uint32_t expected = uint32_t(step.values[2]);
  // Rows are packed without padding: on a screen 640 wide, x 3 and y 2 give index 2 * 640 + 3 =
  // 1283. There is no bounds check here; the parser made it.
  uint32_t actual = target.framebuffer[y * target.width + x];
  if (actual == expected) return 0;
  std::fprintf(stderr, "tessera: %s:%u: expect-pixel %llu %llu: expected 0x%08X, got 0x%08X\n",
               host_quote(file, HOST_QUOTE_PATH_BYTES).c_str(), step.line,
               static_cast<unsigned long long>(x), static_cast<unsigned long long>(y), expected,
               actual);
  return 1;
}

// Rows may stand in any order, as they are found by name and steps keep the index. A VALUE_LINE
// must be its command's only value, because parse_line takes the rest of the line only in that
// case.
constexpr command_row COMMANDS[] = {
    {"frames", {VALUE_COUNT}, 1, run_frames},
    {"move", {VALUE_X, VALUE_Y}, 2, run_move},
    {"down", {}, 0, run_down},
    {"up", {}, 0, run_up},
    {"movekey", {VALUE_SWITCH}, 1, run_movekey},
    {"key", {VALUE_KEY}, 1, run_key},
    {"type", {VALUE_LINE}, 1, run_type},
    {"exec", {VALUE_TEXT}, 1, run_exec},
    {"clock", {VALUE_CLOCK}, 1, run_clock},
    {"screenshot", {VALUE_TEXT}, 1, run_screenshot},
    {"expect-pixel", {VALUE_X, VALUE_Y, VALUE_COLOUR}, 3, run_expect_pixel},
};
constexpr uint32_t COMMAND_COUNT = sizeof COMMANDS / sizeof COMMANDS[0];

// Reads digits only, so signs and blanks are refused, while leading zeros pass. `*value` is
// written only on success.
bool parse_unsigned(const std::string& text, int base, uint64_t max, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    // A character that is no digit maps to base itself, so the one test below refuses it together
    // with digits too large for the base, such as 'a' in a decimal number.
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : base;
    if (digit >= base) return false;
    number = number * uint64_t(base) + uint64_t(digit);
    // Testing after every digit keeps the number small enough that the next multiplication cannot
    // wrap, given the limits used here (at most 0xFFFFFFFF). With max 65535, "70000" passes 7000
    // and fails at the last digit.
    if (number > max) return false;
  }
  *value = number;
  return true;
}

// A bare "0x" does not count as prefixed; read_key then tries it as decimal, where the 'x' fails.
bool hex_prefixed(const std::string& text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Each kind of value: how it is read from its word (the screen bounds positions) and what it
// must look like, for the error message.
struct value_reader {
  bool (*read)(const std::string& word, uint16_t width, uint16_t height, uint64_t* value);
  std::string (*expects)(uint16_t width, uint16_t height);
};

bool read_count(const std::string& word, uint16_t, uint16_t, uint64_t* value) {
  return parse_unsigned(word, 10, HOST_FRAMES_MAX, value);
}
bool read_x(const std::string& word, uint16_t width, uint16_t, uint64_t* value) {
  return parse_unsigned(word, 10, width - 1u, value);
}
bool read_y(const std::string& word, uint16_t, uint16_t height, uint64_t* value) {
  return parse_unsigned(word, 10, height - 1u, value);
}
// Stores 1 for on and 0 for off. The case must match, so "On" is refused.
bool read_switch(const std::string& word, uint16_t, uint16_t, uint64_t* value) {
  *value = word == "on";
  return word == "on" || word == "off";
}
// Names are tried first and must match exactly; then "0x1B" and "27" both give 27.
bool read_key(const std::string& word, uint16_t, uint16_t, uint64_t* value) {
  for (const key_name& key : KEY_NAMES) {
    if (word == key.name) {
      *value = key.code;
      return true;
    }
  }
  bool read = hex_prefixed(word) ? parse_unsigned(word.substr(2), 16, 65535, value)
                                 : parse_unsigned(word, 10, 65535, value);
  // Code 0 is refused here because parse_unsigned has only an upper limit.
  return read && *value != 0;
}
bool read_clock(const std::string& word, uint16_t, uint16_t, uint64_t* value) {
  uint32_t seconds;
  if (!host_clock_parse(word.c_str(), &seconds)) return false;
  *value = seconds;
  return true;
}
// Accepts any word and leaves the number alone; parse_line copies the word into step.text. A name
// containing a space arrives as two words and fails the value count instead.
bool read_text(const std::string&, uint16_t, uint16_t, uint64_t*) {
  return true;
}
// The length is fixed at 10 so that the alpha digits cannot be left out: 0xFFFFFF is refused
// rather than read as a colour with alpha 0.
bool read_colour(const std::string& word, uint16_t, uint16_t, uint64_t* value) {
  return word.size() == 10 && hex_prefixed(word) &&
         parse_unsigned(word.substr(2), 16, 0xFFFFFFFF, value);
}
bool read_line(const std::string& text, uint16_t, uint16_t, uint64_t*) {
  if (text.empty() || text.size() > HOST_SCRIPT_TYPE_MAX) return false;
  for (char c : text) {
    if (!key_is_printable(uint8_t(c))) return false;
  }
  return true;
}

std::string expects_count(uint16_t, uint16_t) {
  return "a count of iterations";
}
std::string expects_x(uint16_t width, uint16_t) {
  return "a column from 0 to " + std::to_string(width - 1);
}
std::string expects_y(uint16_t, uint16_t height) {
  return "a row from 0 to " + std::to_string(height - 1);
}
std::string expects_switch(uint16_t, uint16_t) {
  return "on or off";
}
// Built from KEY_NAMES, so the message lists exactly the names read_key accepts.
std::string expects_key(uint16_t, uint16_t) {
  std::string names;
  for (const key_name& key : KEY_NAMES) names += std::string(names.empty() ? "" : ", ") + key.name;
  return "a key code from 1 to 65535 or a key's name (" + names + ")";
}
std::string expects_clock(uint16_t, uint16_t) {
  return "HH:MM:SS";
}
std::string expects_text(uint16_t, uint16_t) {
  return "a name";
}
std::string expects_colour(uint16_t, uint16_t) {
  return "0xAARRGGBB";
}
std::string expects_line(uint16_t, uint16_t) {
  return "1 to " + std::to_string(HOST_SCRIPT_TYPE_MAX) + " printable ASCII characters";
}

// Indexed by value_kind, so the order must match the enum. A new kind needs its pair at the same
// place; a missing last one would leave null function pointers.
constexpr value_reader VALUE_READERS[VALUE_KIND_COUNT] = {
    {read_count, expects_count},   {read_x, expects_x},           {read_y, expects_y},
    {read_switch, expects_switch}, {read_key, expects_key},       {read_clock, expects_clock},
    {read_text, expects_text},     {read_colour, expects_colour}, {read_line, expects_line},
};

const command_row* find_command(const std::string& name, uint32_t* index) {
  for (uint32_t i = 0; i < COMMAND_COUNT; i++) {
    if (name == COMMANDS[i].name) {
      *index = i;
      return &COMMANDS[i];
    }
  }
  return nullptr;
}

// Splits a line into words; a word that starts with '#' ends it.
std::vector<std::string> words_of(const std::string& line) {
  // Extraction skips all white space, including the carriage return of a CRLF line. A '#' inside a
  // word, as in "a#b", stays part of it.
  std::istringstream stream(line);
  std::vector<std::string> words;
  std::string word;
  while (stream >> word && word[0] != '#') words.push_back(word);
  return words;
}

// A line's value that runs to its end: everything after the command word and the one space or
// tab that follows it, without the carriage return of a CRLF file.
std::string rest_of_line(const std::string& line) {
  size_t command = line.find_first_not_of(" \t");
  // Only this one separator is dropped, so further blanks are kept: "type", two spaces and "a #b"
  // yield " a #b". Without a separator the result is empty, which read_line refuses.
  size_t gap = line.find_first_of(" \t", command);
  std::string rest = gap == std::string::npos ? "" : line.substr(gap + 1);
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  return rest;
}

// Fills step from one non-empty line. On failure step may be half filled and must be dropped;
// reason carries no file or line number, which host_script_parse puts in front.
bool parse_line(const std::string& line, std::vector<std::string> words, uint16_t width,
                uint16_t height, host_script_step& step, std::string& reason) {
  const command_row* row = find_command(words[0], &step.command);
  if (!row) {
    reason = "unknown command '" + host_quote(words[0]) + "'";
    return false;
  }
  // The split words have lost their spacing and anything from a '#' on, so the value is taken
  // again from the raw line. The count below then matches even for an empty text, and read_line
  // reports that case.
  if (row->value_count == 1 && row->kinds[0] == VALUE_LINE) words = {words[0], rest_of_line(line)};
  // The first word is the command itself: "move 10" has two words, hence one value where two are
  // needed.
  if (int(words.size()) - 1 != row->value_count) {
    reason = host_quote(words[0]) + " takes " + std::to_string(row->value_count) + " value" +
             (row->value_count == 1 ? "" : "s");
    return false;
  }
  for (int i = 0; i < row->value_count; i++) {
    const value_reader& reader = VALUE_READERS[row->kinds[i]];
    if (!reader.read(words[i + 1], width, height, &step.values[i])) {
      reason = words[0] + " needs " + reader.expects(width, height) + ", not '" +
               host_quote(words[i + 1]) + "'";
      return false;
    }
    // A step has a single text, so a command can carry only one value of these kinds.
    if (row->kinds[i] == VALUE_TEXT || row->kinds[i] == VALUE_LINE) step.text = words[i + 1];
  }
  return true;
}

}  // namespace

// Earlier steps are cleared first, but a failure leaves those read before the bad line in script,
// so the result counts only when true is returned.
bool host_script_parse(const std::string& text, const std::string& file, uint16_t width,
                       uint16_t height, host_script& script, std::string& error) {
  script.file = file;
  script.steps.clear();
  std::istringstream lines(text);
  std::string line;
  for (uint32_t number = 1; std::getline(lines, line); number++) {
    std::vector<std::string> words = words_of(line);
    // Blank and comment lines make no step but still advance number, which keeps reported line
    // numbers equal to those of the file.
    if (words.empty()) continue;
    host_script_step step{number, 0, {}, {}};
    std::string reason;
    if (!parse_line(line, words, width, height, step, reason)) {
      error =
          host_quote(file, HOST_QUOTE_PATH_BYTES) + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    script.steps.push_back(step);
  }
  return true;
}

// A file that cannot be read gives an error without a line number. Otherwise path becomes the
// script's file name in later messages.
bool host_script_load(const std::string& path, uint16_t width, uint16_t height, host_script& script,
                      std::string& error) {
  std::vector<uint8_t> text;
  std::string reason;
  if (!host_file_read(path, HOST_TEXT_FILE_BYTES_MAX, text, reason)) {
    error = "script " + host_quote(path, HOST_QUOTE_PATH_BYTES) + " " + reason;
    return false;
  }
  return host_script_parse(std::string(text.begin(), text.end()), path, width, height, script,
                           error);
}

// The index is not checked, so the step must come from host_script_parse.
const char* host_script_command_name(const host_script_step& step) {
  return COMMANDS[step.command].name;
}

// The first non-zero status is returned unchanged and the remaining steps are skipped, so one
// failed expect-pixel hides the results of any after it.
int host_script_run(const host_script& script, const host_script_target& target) {
  for (const host_script_step& step : script.steps) {
    int status = COMMANDS[step.command].run(step, target, script.file);
    if (status != 0) return status;
  }
  return 0;
}
