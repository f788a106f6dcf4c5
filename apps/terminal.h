// The console's terminal: a screen of text lines with a prompt line at the bottom, fed one key
// code at a time, with a history of the last lines typed (up and down walk it). It knows nothing
// of windows or commands; console.cpp draws it and runs the lines it hands back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

constexpr std::string_view TERMINAL_PROMPT = "> ";
constexpr size_t TERMINAL_HISTORY_MAX = 32;  // lines kept for up and down

struct terminal {
  std::deque<std::string> lines;    // printed lines, oldest first; at most rows - 1 of them
  std::string input;                // what was typed after the prompt
  size_t columns;                   // characters per line
  size_t rows;                      // lines on the screen, the prompt line included
  std::deque<std::string> history;  // the last lines entered (not empty ones), oldest first
  size_t history_at;                // the line up/down last brought back; history.size(): none
};

enum terminal_result : uint8_t {
  TERMINAL_UNCHANGED,  // the key did nothing (an unknown key, backspace on an empty line)
  TERMINAL_CHANGED,    // the screen changed
  TERMINAL_LINE,       // enter: the typed line was printed after the prompt and handed back
};

terminal terminal_make(size_t columns, size_t rows);
// Prints one line; a line longer than the width wraps onto the next lines. The oldest lines scroll
// away when the screen is full.
void terminal_print(terminal& t, std::string_view line);
void terminal_clear(terminal& t);
// Applies one key code (kernel/keys.h). On TERMINAL_LINE, *line holds the text typed before enter
// and the input is empty again. Up brings back the line entered before the one shown, down the
// one after it (after the newest: an empty input again).
terminal_result terminal_key(terminal& t, uint16_t key, std::string* line);
// The prompt line as shown: prompt, input and the cursor.
std::string terminal_prompt_line(const terminal& t);
