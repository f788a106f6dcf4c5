// The console's terminal: printed lines that wrap and scroll, the prompt line, and the history
// that up and down walk.
#include "apps/terminal.h"

#include <algorithm>

#include "kernel/keys.h"

namespace {

constexpr char TERMINAL_CURSOR = '_';

// Room for typed characters: the prompt and the cursor take their share of the line.
size_t input_capacity(const terminal& t) {
  size_t taken = TERMINAL_PROMPT.size() + 1;
  return t.columns > taken ? t.columns - taken : 0;
}

void history_add(terminal& t, const std::string& line) {
  if (!line.empty()) t.history.push_back(line);
  if (t.history.size() > TERMINAL_HISTORY_MAX) t.history.pop_front();
  t.history_at = t.history.size();
}

// Up (step -1) and down (step +1) through the history; past the newest line the input is empty.
terminal_result history_step(terminal& t, int step) {
  if (step < 0 ? t.history_at == 0 : t.history_at >= t.history.size()) return TERMINAL_UNCHANGED;
  t.history_at += size_t(step);
  t.input = t.history_at < t.history.size() ? t.history[t.history_at] : std::string();
  t.input.resize(std::min(t.input.size(), input_capacity(t)));
  return TERMINAL_CHANGED;
}

terminal_result line_enter(terminal& t, std::string* line) {
  terminal_print(t, std::string(TERMINAL_PROMPT) + t.input);
  history_add(t, t.input);
  *line = std::move(t.input);
  t.input.clear();
  return TERMINAL_LINE;
}

}  // namespace

terminal terminal_make(size_t columns, size_t rows) {
  return terminal{{}, {}, columns, rows, {}, 0};
}

void terminal_print(terminal& t, std::string_view line) {
  size_t width = t.columns > 0 ? t.columns : 1;
  do {
    t.lines.emplace_back(line.substr(0, width));
    line.remove_prefix(std::min(line.size(), width));
  } while (!line.empty());
  while (!t.lines.empty() && t.lines.size() + 1 > t.rows) t.lines.pop_front();
}

void terminal_clear(terminal& t) {
  t.lines.clear();
}

terminal_result terminal_key(terminal& t, uint16_t key, std::string* line) {
  if (key == KEY_ENTER) return line_enter(t, line);
  if (key == KEY_UP) return history_step(t, -1);
  if (key == KEY_DOWN) return history_step(t, +1);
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
