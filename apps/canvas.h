// Drawing into a client window's own pixels: solid rectangles and single lines of text in the
// fixed 8 x 16 font. Everything is clipped to the window, so callers need not measure first.
// Text goes through the core's text_draw: on the hosted kernel programs share the system's
// address space, and the drawing functions are freestanding code that any program may link.
#pragma once

#include <cstdint>
#include <string_view>

#include "interface/look.h"
#include "sdk/tessera_client.h"

constexpr int CANVAS_CHARACTER_WIDTH = 8;
constexpr int CANVAS_LINE_HEIGHT = 16;
constexpr uint32_t CANVAS_INTERIOR = tessera::LOOK_INTERIOR;  // a framed window's interior colour
constexpr uint32_t CANVAS_TEXT = tessera::LOOK_TEXT;          // the system's text colour

void window_fill(const client_window& window, int x, int y, int width, int height, uint32_t color);
// Draws as many whole characters of `text` as fit in the window, starting at (x, y).
void window_text(const client_window& window, int x, int y, std::string_view text, uint32_t color);
