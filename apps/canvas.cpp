#include "apps/canvas.h"

#include <algorithm>

#include "draw/blend.h"
#include "draw/text.h"

using namespace tessera;

void window_fill(const client_window& window, int x, int y, int width, int height, uint32_t color) {
  int left = std::max(x, 0), top = std::max(y, 0);
  int right = std::min(x + width, int(window.width));
  int bottom = std::min(y + height, int(window.height));
  if (right <= left || bottom <= top) return;
  fill_area area{uint64_t(left), uint64_t(top), uint64_t(right - left), uint64_t(bottom - top)};
  fill_rectangle(window.pixels, window.width, area, color);
}

void window_text(const client_window& window, int x, int y, std::string_view text, uint32_t color) {
  if (x < 0 || y < 0 || y + CANVAS_LINE_HEIGHT > window.height) return;
  int room = (int(window.width) - x) / CANVAS_CHARACTER_WIDTH;
  if (room <= 0) return;
  uint64_t length = std::min<uint64_t>(text.size(), uint64_t(room));
  text_draw(FONT_FIXED, reinterpret_cast<const uint8_t*>(text.data()), length, color,
            window.pixels + y * window.width + x, window.width, TEXT_ALIGN_LEFT);
}
