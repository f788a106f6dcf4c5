// "debug": the program the system starts at start-up. Its window carries every kind of interface
// element (header, the three controls, labels, buttons, a menu whose second option opens a
// submenu) and three live figures: the kernel's time in seconds, the keys this window received
// and the code of the last one. The figures are drawn into the window's pixels and flushed only
// when one of them changed.
#include <string>

#include "apps/canvas.h"
#include "apps/programs.h"
#include "kernel/keys.h"

namespace {

constexpr uint16_t DEBUG_CONTENT_WIDTH = 300;
constexpr uint16_t DEBUG_CONTENT_HEIGHT = 180;
constexpr const char* DEBUG_INTERFACE = R"json({
  "header": "Debug",
  "management": 7,
  "menu": {
    "option": {"value": "File", "id": 1},
    "option": {"value": "View", "id": 2,
               "submenu": {"option": {"value": "Figures", "id": 21},
                           "option": {"value": "Keys", "id": 22}}},
    "option": {"value": "Help", "id": 3}
  },
  "label": {"x": 10, "y": 46, "width": 100, "height": 16, "value": "Time (s)"},
  "label": {"x": 10, "y": 66, "width": 100, "height": 16, "value": "Keys"},
  "label": {"x": 10, "y": 86, "width": 100, "height": 16, "value": "Last key"},
  "button": {"x": 10, "y": -10, "width": 80, "height": 22, "value": "Refresh"},
  "button": {"x": 100, "y": -10, "width": 80, "height": 22, "value": "About"}
})json";

// The figures stand right of their labels, on the labels' rows (object coordinates: the labels'
// content positions plus the frame).
constexpr int DEBUG_FIGURE_LEFT = 121;
constexpr int DEBUG_FIGURE_TOP = 47;
constexpr int DEBUG_FIGURE_SPACING = 20;
constexpr uint64_t DEBUG_TICK_MS = 1000;

struct debug_figures {
  uint64_t seconds;
  uint64_t keys;
  uint16_t last_key;
  bool operator==(const debug_figures&) const = default;
};

std::string key_text(uint16_t key) {
  std::string text = std::to_string(key);
  if (key_is_printable(key)) text += std::string(" '") + char(key) + "'";
  return text;
}

void debug_draw(const client_window& window, const debug_figures& figures) {
  const std::string texts[] = {std::to_string(figures.seconds), std::to_string(figures.keys),
                               figures.keys ? key_text(figures.last_key) : "-"};
  int y = DEBUG_FIGURE_TOP;
  for (const std::string& text : texts) {
    canvas_fill(window, DEBUG_FIGURE_LEFT, y, window.width - 1 - DEBUG_FIGURE_LEFT,
                CANVAS_LINE_HEIGHT, CANVAS_INTERIOR);
    canvas_text(window, DEBUG_FIGURE_LEFT, y, text, CANVAS_TEXT);
    y += DEBUG_FIGURE_SPACING;
  }
  client_window_flush(&window);
}

}  // namespace

void debug_main() {
  client_window window;
  if (!client_window_create(&window, DEBUG_CONTENT_WIDTH, DEBUG_CONTENT_HEIGHT, DEBUG_INTERFACE)) {
    return;
  }
  debug_figures shown{client_time_ms() / DEBUG_TICK_MS, 0, 0};
  debug_draw(window, shown);
  debug_figures now = shown;
  for (;;) {
    // Wake at the next whole second so that the time figure moves on without a key.
    uint64_t timeout = DEBUG_TICK_MS - client_time_ms() % DEBUG_TICK_MS;
    client_message message;
    client_wait_result result = client_wait(&message, timeout);
    if (result == CLIENT_WAIT_ENDING) return;
    if (result == CLIENT_WAIT_MESSAGE && message.type == CLIENT_MESSAGE_KEY) {
      now.keys++;
      now.last_key = message.key;
    }
    now.seconds = client_time_ms() / DEBUG_TICK_MS;
    if (now == shown) continue;
    debug_draw(window, now);
    shown = now;
  }
}
