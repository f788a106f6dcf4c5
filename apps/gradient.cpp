// "gradient": a demo of a plain window, created without an interface text. The program paints
// every pixel itself (there is no frame, header or control), the window stays hidden until the
// first flush, and the colours move on every GRADIENT_STEP_MS. Escape ends the program; the move
// key drags the window, which has no header to be dragged by.
#include "apps/canvas.h"
#include "apps/programs.h"
#include "kernel/keys.h"

namespace {

constexpr uint16_t GRADIENT_CONTENT_WIDTH = 256;
constexpr uint16_t GRADIENT_CONTENT_HEIGHT = 128;
constexpr uint64_t GRADIENT_STEP_MS = 100;
constexpr uint32_t GRADIENT_BLUE = 0x80;

void gradient_draw(const client_window& window, uint32_t phase) {
  for (uint32_t y = 0; y < window.height; y++) {
    for (uint32_t x = 0; x < window.width; x++) {
      window.pixels[y * window.width + x] = gradient_pixel(x, y, phase);
    }
  }
  canvas_text(window, 8, 8, "escape ends", CANVAS_TEXT);
  client_window_flush(&window);
}

}  // namespace

uint32_t gradient_pixel(uint32_t x, uint32_t y, uint32_t phase) {
  uint32_t red = (x + phase) & 0xFF, green = (2 * y + phase) & 0xFF;
  return 0xFF000000 | red << 16 | green << 8 | GRADIENT_BLUE;
}

void gradient_main() {
  client_window window;
  if (!client_window_create(&window, GRADIENT_CONTENT_WIDTH, GRADIENT_CONTENT_HEIGHT, nullptr)) {
    return;
  }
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
