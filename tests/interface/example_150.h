// The window of 150 x 80 pixels with three controls, the header "Hello world" and the menu "File"
// "Edit": its interface text and the picture its drawing must give, pixel for pixel.
#pragma once

#include "picture.h"

constexpr uint32_t EXAMPLE_BAND = 0xFF282828;
constexpr uint32_t EXAMPLE_GLYPH = 0xFFF0F0F0;

inline const char* EXAMPLE_150 =
    R"({"management":7,"header":"Hello world","menu":{"option":{"value":"File"},)"
    R"("option":{"value":"Edit"}}})";

inline void close_glyph(picture& p, int x) {
  for (int i = 0; i <= 10; i++) {
    p.dot(x + 5 + i, 5 + i, EXAMPLE_GLYPH);
    p.dot(x + 15 - i, 5 + i, EXAMPLE_GLYPH);
  }
}
inline void maximize_glyph(picture& p, int x) {
  for (int i = 0; i <= 10; i++) {
    p.dot(x + 5 + i, 5, EXAMPLE_GLYPH);
    p.dot(x + 5 + i, 15, EXAMPLE_GLYPH);
    p.dot(x + 5, 5 + i, EXAMPLE_GLYPH);
    p.dot(x + 15, 5 + i, EXAMPLE_GLYPH);
  }
}
inline void minimize_glyph(picture& p, int x) {
  for (int i = 0; i <= 10; i++) p.dot(x + 5 + i, 15, EXAMPLE_GLYPH);
}

inline picture example_150_picture() {
  picture p(150, 80);
  p.frame();
  p.fill(1, 1, 148, 38, EXAMPLE_BAND);  // header band and menu bar
  p.fill(1, 39, 74, 40, EXAMPLE_BAND);  // the options reach two rows lower
  close_glyph(p, 129);
  maximize_glyph(p, 109);
  minimize_glyph(p, 89);
  p.text(7, 4, "Hell");
  p.text(19 - 24 / 2, 23, "File");
  p.text(56 - 26 / 2, 23, "Edit");
  return p;
}
