// The console's terminal: a screen of text lines with a prompt line at the bottom, fed one key
// code at a time. It knows nothing of windows or commands; console.cpp draws it and runs the
// lines it hands back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

constexpr std::string_view TERMINAL_PROMPT = "> ";

struct terminal {
  std::deque<std::string> lines;  // printed lines, oldest first; at most rows - 1 of them
  std::string input;              // what was typed after the prompt
  size_t columns;                 // characters per line
  size_t rows;                    // lines on the screen, the prompt line included
};

enum terminal_result : uint8_t {
  TERMINAL_UNCHANGED,  // the key did nothing (an unknown key, backspace on an empty line)
  TERMINAL_CHANGED,    // the screen changed
  TERMINAL_LINE,       // enter: the typed line was printed after the prompt and handed back
};

terminal terminal_make(size_t columns, size_t rows);
// Prints one line, cut to the width; the oldest line scrolls away when the screen is full.
void terminal_print(terminal& t, std::string_view line);
void terminal_clear(terminal& t);
// Applies one key code (kernel/keys.h). On TERMINAL_LINE, *line holds the text typed before enter
// and the input is empty again.
terminal_result terminal_key(terminal& t, uint16_t key, std::string* line);
// The prompt line as shown: prompt, input and the cursor.
std::string terminal_prompt_line(const terminal& t);
