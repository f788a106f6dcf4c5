// The script reader (host_script_parse) on fuzzed text, on a screen of fuzzed size: the first
// four bytes give the width and height, the rest is the script. A script is either taken whole,
// every step naming a command and a line of the text, or refused with one line naming the file
// and the line at fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/script.h"

namespace {

constexpr uint16_t SCREEN_SIZE_MASK = 0x1FFF;  // screens up to 8191 pixels a side
constexpr uint32_t COMMANDS_MAX = 64;          // far more than the reader's table holds

void check_taken(const host_script& script, const std::string& text) {
  uint64_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  uint32_t previous = 0;
  for (const host_script_step& step : script.steps) {
    if (step.line <= previous || step.line > lines || step.command >= COMMANDS_MAX) abort();
    previous = step.line;
  }
}

void check_refused(const std::string& error, const std::string& file) {
  if (error.compare(0, file.size() + 1, file + ":") != 0) abort();
  if (error.find('\n') != std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return -1;
  uint16_t width = uint16_t((data[0] | data[1] << 8) & SCREEN_SIZE_MASK);
  uint16_t height = uint16_t((data[2] | data[3] << 8) & SCREEN_SIZE_MASK);
  std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string file = "fuzzed.script";
  host_script script;
  std::string error;
  if (host_script_parse(text, file, width, height, script, error)) {
    check_taken(script, text);
  } else {
    check_refused(error, file);
  }
  return 0;
}
