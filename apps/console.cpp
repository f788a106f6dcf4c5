// "console": a terminal window. Keys edit the prompt line, up and down bring back earlier lines,
// enter runs a built-in command (console_commands.cpp; `run NAME` starts a program), and "exit"
// or the close control ends the task.
#include "apps/canvas.h"
#include "apps/console_commands.h"
#include "apps/programs.h"
#include "apps/terminal.h"

namespace {

constexpr uint16_t CONSOLE_CONTENT_WIDTH = 480;
constexpr uint16_t CONSOLE_CONTENT_HEIGHT = 260;
constexpr int CONSOLE_TEXT_LEFT = 6;  // inside the frame, clear of the window's edge
constexpr int CONSOLE_TEXT_TOP = 24;  // below the header band (rows 1..20)
constexpr const char* CONSOLE_INTERFACE = R"({"header":"Console","management":7})";

void console_draw(const client_window& window, const terminal& t) {
  window_fill(window, 1, CONSOLE_TEXT_TOP, window.width - 2, window.height - 1 - CONSOLE_TEXT_TOP,
              CANVAS_INTERIOR);
  int y = CONSOLE_TEXT_TOP;
  for (const std::string& line : t.lines) {
    window_text(window, CONSOLE_TEXT_LEFT, y, line, CANVAS_TEXT);
    y += CANVAS_LINE_HEIGHT;
  }
  window_text(window, CONSOLE_TEXT_LEFT, y, terminal_prompt_line(t), CANVAS_TEXT);
  client_window_flush(&window);
}

}  // namespace

void console_main() {
  client_window window;
  if (!client_window_create(&window, CONSOLE_CONTENT_WIDTH, CONSOLE_CONTENT_HEIGHT,
                            CONSOLE_INTERFACE)) {
    return;
  }
  terminal t = terminal_make(size_t(window.width - 2 * CONSOLE_TEXT_LEFT) / CANVAS_CHARACTER_WIDTH,
                             size_t(window.height - 1 - CONSOLE_TEXT_TOP) / CANVAS_LINE_HEIGHT);
  console_draw(window, t);
  client_message message;
  while (client_wait(&message, CLIENT_WAIT_FOREVER) == CLIENT_WAIT_MESSAGE) {
    if (message.type != CLIENT_MESSAGE_KEY) continue;
    std::string line;
    terminal_result result = terminal_key(t, message.key, &line);
    if (result == TERMINAL_LINE && !console_command_run(t, line)) return;
    if (result != TERMINAL_UNCHANGED) console_draw(window, t);
  }
}
