// "hello", the program of docs/client-api.md: a window with a header, a close control and a
// label. It draws a greeting and a square; every key paints the square in the next colour, shows
// the key's code in the label and the count in the header. Escape or the close control ends it.
#include <cstdio>

#include "sdk/tessera_client.h"

namespace {

constexpr uint32_t COLOURS[] = {0xFFC04040, 0xFF40C040, 0xFF4040C0, 0xFFC0C040};
constexpr char INTERFACE[] = R"({"header": "Hello", "management": 1,
  "label": {"x": 10, "y": 24, "width": 180, "height": 20, "value": "No key yet"}})";

// Content coordinates: the header band is content rows 0 to 19, the label rows 24 to 43.
void paint_square(const client_window& window, uint32_t colour) {
  client_fill(&window, 20, 50, 60, 50, colour);
  client_window_flush(&window);
}

}  // namespace

void hello_main() {
  client_window window;
  if (!client_window_create(&window, 200, 120, INTERFACE)) return;  // no room for a window
  const char greeting[] = "Hello!";
  client_text_draw(&window, 100, 66, CLIENT_FONT_DEFAULT, greeting, sizeof greeting - 1,
                   CLIENT_COLOR_TEXT);
  paint_square(window, COLOURS[0]);
  uint32_t keys = 0;
  for (;;) {
    client_message message;
    client_wait_result result = client_wait(&message, CLIENT_WAIT_FOREVER);
    if (result == CLIENT_WAIT_ENDING) return;  // the close control was clicked
    if (result != CLIENT_WAIT_MESSAGE || message.type != CLIENT_MESSAGE_KEY) continue;
    if (message.key == KEY_ESCAPE) return;
    keys++;
    char text[CLIENT_NAME_CAPACITY + 1];
    int length = std::snprintf(text, sizeof text, "Keys: %u", keys);
    client_window_rename(&window, text, uint64_t(length));
    length = std::snprintf(text, sizeof text, "Last key: %u", message.key);
    client_label_set(&window, 10, 24, 180, 20, text, uint64_t(length));
    paint_square(window, COLOURS[keys % 4]);
  }
}
