// "gradient": a demo of a window its program paints whole. Its interface text is empty ("{}"):
// no header and no control, but the window can carry a name, "Gradient", for its taskbar entry.
// The program paints every pixel itself and the colours move on every GRADIENT_STEP_MS. Escape
// ends the program; the move key drags the window, which has no header to be dragged by.
#include "apps/canvas.h"
#include "apps/programs.h"
#include "kernel/keys.h"

namespace {

constexpr uint16_t GRADIENT_CONTENT_WIDTH = 256;
constexpr uint16_t GRADIENT_CONTENT_HEIGHT = 128;
constexpr uint64_t GRADIENT_STEP_MS = 100;
constexpr uint32_t GRADIENT_BLUE = 0x80;
constexpr const char* GRADIENT_INTERFACE = "{}";  // no element, but a window that takes a name
constexpr char GRADIENT_NAME[] = "Gradient";

// Colour values rise to 255 and fall back, so no two neighbouring pixels jump from 255 to 0.
uint32_t gradient_triangle(uint32_t value) {
  value &= 0x1FF;
  return value < 0x100 ? value : 0x1FF - value;
}

void gradient_draw(const client_window& window, uint32_t phase) {
  for (uint32_t y = 0; y < window.height; y++) {
    for (uint32_t x = 0; x < window.width; x++) {
      window.pixels[y * window.width + x] = gradient_pixel(x, y, phase);
    }
  }
  window_text(window, 8, 8, "escape ends", CANVAS_TEXT);
  client_window_flush(&window);
}

}  // namespace

uint32_t gradient_pixel(uint32_t x, uint32_t y, uint32_t phase) {
  uint32_t red = gradient_triangle(x + phase), green = gradient_triangle(2 * y + phase);
  return 0xFF000000 | red << 16 | green << 8 | GRADIENT_BLUE;
}

void gradient_main() {
  client_window window;
  if (!client_window_create(&window, GRADIENT_CONTENT_WIDTH, GRADIENT_CONTENT_HEIGHT,
                            GRADIENT_INTERFACE)) {
    return;
  }
  client_window_rename(&window, GRADIENT_NAME, sizeof GRADIENT_NAME - 1);
  uint32_t phase = 0;
  gradient_draw(window, phase);
  for (;;) {
    client_message message;
    client_wait_result result = client_wait(&message, GRADIENT_STEP_MS);
    if (result == CLIENT_WAIT_ENDING) return;
    if (result == CLIENT_WAIT_MESSAGE) {
      if (message.type == CLIENT_MESSAGE_KEY && message.key == KEY_ESCAPE) return;
      continue;
    }
    gradient_draw(window, ++phase);
  }
}
