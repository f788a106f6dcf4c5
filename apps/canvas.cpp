/*
 * Both functions write to the window's pixels without showing them; the caller flushes once its
 * drawing is complete.
 */
#include "apps/canvas.h"

#include <algorithm>

#include "draw/text.h"

using namespace tessera;

// The SDK's fill counts from the content, one pixel inside the frame.
void window_fill(const client_window& window, int x, int y, int width, int height, uint32_t color) {
  client_fill(&window, x - 1, y - 1, width, height, color);
}

void window_text(const client_window& window, int x, int y, std::string_view text, uint32_t color) {
  // The height is not passed to text_draw, so a line that would cross the bottom is dropped whole.
  if (x < 0 || y < 0 || y + CANVAS_LINE_HEIGHT > window.height) return;
  // Only whole cells count: x = 6 in a width of 100 leaves 94 / 8 = 11 characters.
  int room = (int(window.width) - x) / CANVAS_CHARACTER_WIDTH;
  if (room <= 0) return;
  uint64_t length = std::min<uint64_t>(text.size(), uint64_t(room));
  text_draw(FONT_FIXED, reinterpret_cast<const uint8_t*>(text.data()), length, color,
            window.pixels + y * window.width + x, window.width, TEXT_ALIGN_LEFT);
}
