// An expected picture for drawing tests, painted from the coordinates the drawing promises:
// rectangles of one colour and texts as text_draw paints them over a plain background. Comparing
// a window with it checks every pixel, text included.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "support/picture_files.h"

struct picture {
  int width;
  int height;
  std::vector<uint32_t> pixels;

  picture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}

  // Takes the current pixels of a window, to compare a later drawing with.
  explicit picture(const canvas_window& window)
      : width(window.o.width),
        height(window.o.height),
        pixels(window.o.base_address, window.o.base_address + size_t(width) * height) {}

  void fill(int left, int top, int right, int bottom, uint32_t color) {
    for (int y = top; y <= bottom; y++) {
      for (int x = left; x <= right; x++) pixels[size_t(y) * width + x] = color;
    }
  }
  void dot(int x, int y, uint32_t color) { fill(x, y, x, y, color); }

  // FONT_DEFAULT text in the element colour with its top-left pixel at (x, y), over the pixels
  // already there.
  void text(int x, int y, const std::string& t) {
    text_draw(FONT_DEFAULT, reinterpret_cast<const uint8_t*>(t.data()), t.size(), 0xFFF0F0F0,
              pixels.data() + size_t(y) * width + x, uint64_t(width), TEXT_ALIGN_LEFT);
  }

  // The frame of interface_draw_frame: ring and interior.
  void frame() {
    fill(0, 0, width - 1, height - 1, 0x40000000);
    fill(1, 1, width - 2, height - 2, 0xFF202020);
  }
};

inline int text_pixels(const std::string& t) {
  return int(text_width(FONT_DEFAULT, reinterpret_cast<const uint8_t*>(t.data()), t.size()));
}

// Every pixel (stride: the picture's width) equals the picture; the first differences are named,
// and the expected, actual and difference pictures are written for a look.
inline testing::AssertionResult same_pixels(const uint32_t* pixels, const picture& expected) {
  int differences = 0;
  std::string report;
  for (int y = 0; y < expected.height; y++) {
    for (int x = 0; x < expected.width; x++) {
      uint32_t got = pixels[size_t(y) * expected.width + x];
      uint32_t want = expected.pixels[size_t(y) * expected.width + x];
      if (got == want) continue;
      if (differences++ < 8) {
        char line[96];
        std::snprintf(line, sizeof line, " (%d, %d) is 0x%08X, expected 0x%08X;", x, y, got, want);
        report += line;
      }
    }
  }
  if (differences == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << differences << " pixels differ:" << report
         << picture_files_write(pixels, expected.pixels.data(), expected.width, expected.height);
}

inline testing::AssertionResult same_pixels(const canvas_window& window, const picture& expected) {
  if (window.o.width != expected.width || window.o.height != expected.height) {
    return testing::AssertionFailure()
           << "the window is " << window.o.width << "x" << window.o.height;
  }
  return same_pixels(window.o.base_address, expected);
}
