// Drawing into a window's pixels for programs: fills, texts in the system's two fonts, and new
// label texts, in content coordinates and clipped to the window. Built on the core's
// freestanding drawing (draw/) and its clipped fill (interface/canvas), linked into the program.
#include <algorithm>
#include <vector>

#include "draw/text.h"
#include "interface/canvas.h"
#include "interface/look.h"
#include "sdk/tessera_client.h"

using namespace tessera;

// The header gives programs the system's colours without the core's headers; they are these.
static_assert(CLIENT_COLOR_INTERIOR == LOOK_INTERIOR && CLIENT_COLOR_TEXT == LOOK_TEXT);

namespace {

// Content (0, 0) is window pixel (1, 1): the frame is one pixel on every side.
constexpr int64_t FRAME = 1;

canvas window_canvas(const client_window* window) {
  if (!window->pixels) return canvas{nullptr, 0, 0};
  return canvas{window->pixels, window->width, window->height};
}

const uint8_t* bytes(const char* text) {
  return reinterpret_cast<const uint8_t*>(text);
}

// The characters of a text that reach the columns from `from` to `to` (window columns) when the
// text starts at column x: the first of them, how many, and the column it starts at.
struct text_slice {
  uint64_t first;
  uint64_t count;
  int64_t x;
};

text_slice text_visible(uint8_t font, const uint8_t* text, uint64_t length, int64_t x, int64_t from,
                        int64_t to) {
  text_slice slice{0, 0, x};
  for (uint64_t i = 0; i < length && slice.x + int64_t(text_width(font, text + i, 1)) <= from;
       i++) {
    slice.x += int64_t(text_width(font, text + i, 1));
    slice.first++;
  }
  for (int64_t pen = slice.x; slice.first + slice.count < length && pen < to; slice.count++)
    pen += int64_t(text_width(font, text + slice.first + slice.count, 1));
  return slice;
}

// Copies the rows top..top+rows-1, columns left..left+width-1 between the window and a buffer
// of `stride` pixels per row that starts at window pixel (origin_x, origin_y).
void pixels_copy(const canvas& c, std::vector<uint32_t>& buffer, uint64_t stride, int64_t origin_x,
                 int64_t origin_y, int64_t left, int64_t right, int64_t top, int64_t bottom,
                 bool to_window) {
  for (int64_t y = top; y < bottom; y++) {
    uint32_t* window_row = c.pixels + y * c.width;
    uint32_t* buffer_row = buffer.data() + uint64_t(y - origin_y) * stride - origin_x;
    if (to_window) {
      std::copy(buffer_row + left, buffer_row + right, window_row + left);
    } else {
      std::copy(window_row + left, window_row + right, buffer_row + left);
    }
  }
}

}  // namespace

void client_fill(const client_window* window, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t color) {
  int64_t left = int64_t(x) + FRAME, top = int64_t(y) + FRAME;
  canvas_fill(window_canvas(window), left, top, left + width - 1, top + height - 1, color);
}

uint64_t client_text_width(uint8_t font, const char* text, uint64_t length) {
  return text_width(font, bytes(text), length);
}

// A text wholly inside the window is drawn in place. Otherwise the visible characters are drawn
// into a buffer that holds the window's pixels under them, so that their coverage blends over
// what the window shows, and the part inside the window is copied back.
uint64_t client_text_draw(const client_window* window, int32_t x, int32_t y, uint8_t font,
                          const char* text, uint64_t length, uint32_t color) {
  uint64_t width = text_width(font, bytes(text), length);
  canvas c = window_canvas(window);
  if (!c.pixels || width == 0) return width;
  text_slice slice = text_visible(font, bytes(text), length, int64_t(x) + FRAME, 0, c.width);
  uint64_t slice_width = text_width(font, bytes(text) + slice.first, slice.count);
  int64_t top = int64_t(y) + FRAME;
  int64_t left = std::max<int64_t>(slice.x, 0);
  int64_t right = std::min<int64_t>(slice.x + int64_t(slice_width), c.width);
  int64_t row_top = std::max<int64_t>(top, 0);
  int64_t row_bottom = std::min<int64_t>(top + int64_t(FONT_ATLAS_ROWS), c.height);
  if (left >= right || row_top >= row_bottom) return width;
  bool inside = left == slice.x && right == slice.x + int64_t(slice_width) && row_top == top &&
                row_bottom == top + int64_t(FONT_ATLAS_ROWS);
  if (inside) {
    text_draw(font, bytes(text) + slice.first, slice.count, color,
              c.pixels + uint64_t(top) * c.width + uint64_t(left), c.width, TEXT_ALIGN_LEFT);
    return width;
  }
  std::vector<uint32_t> buffer(slice_width * FONT_ATLAS_ROWS);
  pixels_copy(c, buffer, slice_width, slice.x, top, left, right, row_top, row_bottom, false);
  text_draw(font, bytes(text) + slice.first, slice.count, color, buffer.data(), slice_width,
            TEXT_ALIGN_LEFT);
  pixels_copy(c, buffer, slice_width, slice.x, top, left, right, row_top, row_bottom, true);
  return width;
}

// Placed as the interface text places an element: "x": n counts from the content's left edge,
// "x": -n (n >= 2) ends the element n pixels before the window's right edge, -1 is the frame.
int64_t element_position(int16_t position, uint16_t size, uint16_t window_size) {
  int64_t stored = int16_t(position + FRAME);
  return stored < 0 ? stored + window_size - size - FRAME : stored;
}

// The system's own label drawing on the same rectangle. The interior colour goes under the
// rectangle and under the text's 16 rows, which stand out of a rectangle lower than 16 pixels.
void client_label_set(const client_window* window, int16_t x, int16_t y, uint16_t width,
                      uint16_t height, const char* text, uint64_t length) {
  canvas c = window_canvas(window);
  int64_t left = element_position(x, width, window->width);
  int64_t top = element_position(y, height, window->height);
  int64_t text_top = top + ((int64_t(height) - int64_t(FONT_ATLAS_ROWS)) >> 1);
  int64_t right = left + width - 1;
  canvas_fill(c, left, std::min(top, text_top), right,
              std::max(top + height, text_top + int64_t(FONT_ATLAS_ROWS)) - 1,
              CLIENT_COLOR_INTERIOR);
  length = std::min<uint64_t>(length, CLIENT_LABEL_CAPACITY);
  while (length > 0 && text_width(FONT_DEFAULT, bytes(text), length) > width) length--;
  canvas_text(c, bytes(text), length, left, text_top, TEXT_ALIGN_LEFT);
}
