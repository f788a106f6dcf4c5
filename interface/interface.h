// Interface texts become element lists (compile.cpp) and element lists become pixels in the
// window's own buffer (draw.cpp).
#pragma once

#include <cstdint>

#include "interface/element.h"

namespace tessera {

struct object;

// The published element list of an object, or null while it has none (or while its list is still
// being built on a client task). Readers on the main loop go through this.
uint8_t* object_elements(const object* o);

// The bytes an element list occupies, end byte included (so that release returns every page).
uint64_t element_list_bytes(const uint8_t* list);

// The bytes of a squeezed text's element list, and the submenu windows compiling it makes (at
// most: a full arena makes fewer).
uint64_t interface_size(uint8_t* text);
uint64_t interface_windows(uint8_t* text);
// False only when the text changed while it was compiled (see interface_compile).
bool interface_compile(object* o);
uint64_t interface_menu_create(uint8_t* text);

void interface_draw_frame(object* o);
void interface_draw(object* o);
void interface_draw_header(object* o);
void interface_draw_control(object* o, element_rectangle* element);
void interface_draw_button(object* o, element_label* element);
void interface_draw_label(object* o, element_label* element);
void interface_draw_option(object* o, element_option* element, uint8_t draw_bar);

}  // namespace tessera
