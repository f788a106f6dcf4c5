#include "apps/terminal.h"

#include "kernel/keys.h"

namespace {

constexpr char TERMINAL_CURSOR = '_';

// Room for typed characters: the prompt and the cursor take their share of the line.
size_t input_capacity(const terminal& t) {
  size_t taken = TERMINAL_PROMPT.size() + 1;
  return t.columns > taken ? t.columns - taken : 0;
}

}  // namespace

terminal terminal_make(size_t columns, size_t rows) {
  return terminal{{}, {}, columns, rows};
}

void terminal_print(terminal& t, std::string_view line) {
  t.lines.emplace_back(line.substr(0, t.columns));
  while (!t.lines.empty() && t.lines.size() + 1 > t.rows) t.lines.pop_front();
}

void terminal_clear(terminal& t) {
  t.lines.clear();
}

terminal_result terminal_key(terminal& t, uint16_t key, std::string* line) {
  if (key == KEY_ENTER) {
    terminal_print(t, std::string(TERMINAL_PROMPT) + t.input);
    *line = std::move(t.input);
    t.input.clear();
    return TERMINAL_LINE;
  }
  if (key == KEY_BACKSPACE) {
    if (t.input.empty()) return TERMINAL_UNCHANGED;
    t.input.pop_back();
    return TERMINAL_CHANGED;
  }
  if (!key_is_printable(key) || t.input.size() >= input_capacity(t)) return TERMINAL_UNCHANGED;
  t.input.push_back(char(key));
  return TERMINAL_CHANGED;
}

std::string terminal_prompt_line(const terminal& t) {
  return std::string(TERMINAL_PROMPT) + t.input + TERMINAL_CURSOR;
}
