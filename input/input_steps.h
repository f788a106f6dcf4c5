// The steps of input_handle that live in files of their own (hover.cpp, press.cpp), and the
// element helpers they share.
#pragma once

#include <cstdint>

#include "interface/element.h"

struct object;

// Elements with a rectangle (labels, buttons, controls, menu options); the header has none.
inline bool element_has_rectangle(const uint8_t* element) {
  return element[0] >= ELEMENT_TYPE_LABEL && element[0] <= ELEMENT_TYPE_SUBMENU_OPTION;
}

inline element_rectangle* element_rectangle_at(uint8_t* element) {
  return reinterpret_cast<element_rectangle*>(element);
}

// Whether the element of o (a rectangle element) holds the point. The edge test is shifted by one
// pixel against the object test: the left and top edges are out, the right and bottom edges in.
bool element_contains(const object* o, const element_rectangle* e, int32_t px, int32_t py);

// Hover: the hover bit of every element follows the pointer; changed elements are redrawn.
void input_hover();

// Press: the left button went down in this iteration. dx, dy: the pointer's move since the
// cursor object was last placed.
void input_press(int16_t dx, int16_t dy);

// Release: the left button went up in this iteration.
void input_release();

// Every shown popup is hidden and its area queued (a press of the left button does this first).
void object_hide_popups();
