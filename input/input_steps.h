// The steps of input_handle that live in files of their own (hover.cpp, press.cpp), and the
// element helpers they share.
#pragma once

#include <cstdint>

#include "interface/element.h"

namespace tessera {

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

// Press: the left button went down in this iteration. It acts where the pointer is now, even when
// the pointer jumped there in the same iteration.
void input_press();

// Release: the left button went up in this iteration.
void input_release();

// Activation (activate.cpp): a press remembers the element it started on, and a release on that
// same element sends the element message to the window's owner.
void activation_press(const object* p, int32_t px, int32_t py);
void activation_release(int32_t px, int32_t py);
void activation_reset();

// Every shown popup is hidden and its area queued (a press of the left button does this first).
void object_hide_popups();

}  // namespace tessera
