// "debug": the program the system starts at start-up. Its window carries every kind of interface
// element (header, the three controls, labels, buttons, a menu whose options open submenus) and
// three live figures: the kernel's time in seconds, the keys this window received and the code
// of the last one. The figures are drawn into the window's pixels and flushed only when one of
// them changed. Refresh redraws them, About (and Help) opens an about window, File > Quit ends.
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
    "option": {"value": "File", "id": 1,
               "submenu": {"option": {"value": "Quit", "id": 11}}},
    "option": {"value": "View", "id": 2,
               "submenu": {"option": {"value": "Figures", "id": 21},
                           "option": {"value": "Keys", "id": 22}}},
    "option": {"value": "Help", "id": 3}
  },
  "label": {"x": 10, "y": 46, "width": 100, "height": 16, "value": "Time (s)"},
  "label": {"x": 10, "y": 66, "width": 100, "height": 16, "value": "Keys"},
  "label": {"x": 10, "y": 86, "width": 100, "height": 16, "value": "Last key"},
  "button": {"x": 10, "y": -10, "width": 80, "height": 22, "value": "Refresh", "id": 31},
  "button": {"x": 100, "y": -10, "width": 80, "height": 22, "value": "About", "id": 32}
})json";

// The ids of the elements that act (the interface text above gives them).
constexpr int16_t DEBUG_ID_HELP = 3;
constexpr int16_t DEBUG_ID_QUIT = 11;
constexpr int16_t DEBUG_ID_REFRESH = 31;
constexpr int16_t DEBUG_ID_ABOUT = 32;

// The about window: no close control, which would end the whole program; minimize hides it.
constexpr uint16_t ABOUT_CONTENT_WIDTH = 240;
constexpr uint16_t ABOUT_CONTENT_HEIGHT = 90;
constexpr const char* ABOUT_INTERFACE = R"json({
  "header": "About",
  "management": 4,
  "label": {"x": 10, "y": 30, "width": 220, "height": 16, "value": "Tessera debug window"},
  "label": {"x": 10, "y": 50, "width": 220, "height": 16, "value": "Time, keys and the last key"}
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
    window_fill(window, DEBUG_FIGURE_LEFT, y, window.width - 1 - DEBUG_FIGURE_LEFT,
                CANVAS_LINE_HEIGHT, CANVAS_INTERIOR);
    window_text(window, DEBUG_FIGURE_LEFT, y, text, CANVAS_TEXT);
    y += DEBUG_FIGURE_SPACING;
  }
  client_window_flush(&window);
}

// What the program keeps between messages.
struct debug_state {
  client_window window;
  client_window about;  // id 0 until About was first clicked
  debug_figures shown;
};

// The about window opens once; later clicks leave it as it is (hidden or not).
void about_open(debug_state& state) {
  if (state.about.id != 0) return;
  client_window_create(&state.about, ABOUT_CONTENT_WIDTH, ABOUT_CONTENT_HEIGHT, ABOUT_INTERFACE);
}

// Returns false when the program is to end.
bool debug_element(debug_state& state, int16_t id) {
  if (id == DEBUG_ID_QUIT) return false;
  if (id == DEBUG_ID_ABOUT || id == DEBUG_ID_HELP) about_open(state);
  if (id == DEBUG_ID_REFRESH) debug_draw(state.window, state.shown);
  return true;
}

}  // namespace

void debug_main() {
  debug_state state{};
  if (!client_window_create(&state.window, DEBUG_CONTENT_WIDTH, DEBUG_CONTENT_HEIGHT,
                            DEBUG_INTERFACE)) {
    return;
  }
  state.shown = debug_figures{client_time_ms() / DEBUG_TICK_MS, 0, 0};
  debug_draw(state.window, state.shown);
  debug_figures now = state.shown;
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
    if (!(now == state.shown)) debug_draw(state.window, now);
    state.shown = now;
    bool element = result == CLIENT_WAIT_MESSAGE && message.type == CLIENT_MESSAGE_ELEMENT;
    if (element && !debug_element(state, message.element)) return;
  }
}
