// Element drawing: a window's frame and the elements of its list, painted into the object's own
// pixels (never the screen). interface_draw dispatches by element type through ELEMENT_DRAW;
// every store is clipped to the object by canvas.cpp.
#include "core/object/object.h"
#include "draw/text.h"
#include "interface/canvas.h"
#include "interface/interface.h"
#include "interface/look.h"

namespace tessera {

namespace {

constexpr int64_t NAME_X = 7;
constexpr int64_t NAME_Y = 4;
constexpr int64_t NAME_ROOM_MARGIN = 121;  // control slots plus the name's left margin
constexpr int64_t TEXT_ROWS = 16;

// The bands (header, menu bar) end above the bottom ring of a window too low to hold them.
int64_t band_bottom(const object* o, int64_t bottom) {
  int64_t last_interior = int64_t(o->height) - 2;
  return bottom < last_interior ? bottom : last_interior;
}

// Shortens a text until it fits room pixels, lowering its stored length with it. A text holding a
// byte outside 32..126 measures 0 and so keeps its length (text_draw then draws nothing).
uint8_t text_fit(const uint8_t* text, uint8_t* length, int64_t room) {
  uint8_t n = *length;
  // The taskbar reads a window's name_length on the main loop while a rename shortens it here.
  while (n > 0 && int64_t(text_width(FONT_DEFAULT, text, n)) > room)
    __atomic_store_n(length, --n, __ATOMIC_RELAXED);
  return n;
}

// The anchor of an element's text: its left edge, middle or right edge by the alignment bits, and
// the 16 text rows centred vertically (rounded down, also for elements lower than 16 rows).
void text_anchor(const element_rectangle& r, uint8_t alignment, int64_t* x, int64_t* y) {
  *x = r.x;
  if (alignment & ELEMENT_ALIGN_CENTER) *x += r.width / 2;
  if (alignment & ELEMENT_ALIGN_RIGHT) *x += r.width;
  *y = r.y + ((int64_t(r.height) - TEXT_ROWS) >> 1);
}

// The glyphs of the controls as runs of 11 pixels inside their 11 x 11 box at (x + 5, y + 5).
struct glyph_run {
  int8_t x;
  int8_t y;
  int8_t dx;
  int8_t dy;
};
constexpr uint64_t GLYPH_RUN_LENGTH = 11;
constexpr uint64_t GLYPH_RUNS_MAX = 4;
struct control_look {
  uint32_t hover;
  uint64_t run_count;
  glyph_run runs[GLYPH_RUNS_MAX];
};
constexpr control_look CONTROL_LOOKS[] = {
    // ELEMENT_TYPE_CONTROL_CLOSE: a cross
    {LOOK_CLOSE_HOVER, 2, {{5, 5, 1, 1}, {15, 5, -1, 1}}},
    // ELEMENT_TYPE_CONTROL_MINIMIZE: a bar
    {LOOK_HOVER, 1, {{5, 15, 1, 0}}},
    // ELEMENT_TYPE_CONTROL_MAXIMIZE: a square outline
    {LOOK_HOVER, 4, {{5, 5, 1, 0}, {5, 15, 1, 0}, {5, 5, 0, 1}, {15, 5, 0, 1}}},
};
static_assert(sizeof CONTROL_LOOKS / sizeof CONTROL_LOOKS[0] ==
              ELEMENT_TYPE_CONTROL_MAXIMIZE - ELEMENT_TYPE_CONTROL_CLOSE + 1);

// interface_draw's table: one drawing per element type; draw_bar is true until the first menu
// option has painted the menu bar.
using element_draw = void (*)(object* o, uint8_t* element, bool* draw_bar);

void header_apply(object* o, uint8_t* element, bool*) {
  auto* header = reinterpret_cast<element_header*>(element);
  uint8_t length = header->name_length < OBJECT_NAME_CAPACITY ? header->name_length
                                                              : uint8_t(OBJECT_NAME_CAPACITY);
  __builtin_memcpy(o->name, header->name, length);
  __atomic_store_n(&o->name_length, length, __ATOMIC_RELAXED);  // the taskbar may be reading it
  interface_draw_header(o);
  object_flags_set(o, OBJECT_FLAG_HEADER);
}

void label_draw(object* o, uint8_t* element, bool*) {
  interface_draw_label(o, reinterpret_cast<element_label*>(element));
}

void button_draw(object* o, uint8_t* element, bool*) {
  interface_draw_button(o, reinterpret_cast<element_label*>(element));
}

void control_draw(object* o, uint8_t* element, bool*) {
  interface_draw_control(o, reinterpret_cast<element_rectangle*>(element));
}

void menu_option_draw(object* o, uint8_t* element, bool* draw_bar) {
  interface_draw_option(o, reinterpret_cast<element_option*>(element), *draw_bar ? 1 : 0);
  *draw_bar = false;
}

void submenu_option_draw(object* o, uint8_t* element, bool*) {
  interface_draw_option(o, reinterpret_cast<element_option*>(element), 0);
}

constexpr element_draw ELEMENT_DRAW[ELEMENT_TYPE_COUNT] = {
    nullptr,      header_apply, label_draw,       button_draw,         control_draw,
    control_draw, control_draw, menu_option_draw, submenu_option_draw,
};

}  // namespace

void interface_draw_frame(object* o) {
  canvas c = canvas_of(o);
  int64_t right = c.width - 1;
  int64_t bottom = int64_t(o->height) - 1;
  canvas_fill(c, 0, 0, right, 0, LOOK_RING);
  canvas_fill(c, 0, bottom, right, bottom, LOOK_RING);
  canvas_fill(c, 0, 1, 0, bottom - 1, LOOK_RING);
  canvas_fill(c, right, 1, right, bottom - 1, LOOK_RING);
  canvas_fill(c, 1, 1, right - 1, bottom - 1, LOOK_INTERIOR);
  if (object_flags(o) & OBJECT_FLAG_HEADER) {
    canvas_fill(c, 1, 1, right - 1, band_bottom(o, look_header_band(o->width).bottom), LOOK_BAND);
  }
}

// Callers draw only a list that is complete: the create hook after interface_compile, and
// interface_menu_create after it stored the rows.
void interface_draw(object* o) {
  uint8_t* list = __atomic_load_n(&o->properties, __ATOMIC_ACQUIRE);
  if (!list) return;
  bool draw_bar = true;
  for (uint8_t* element = list; !element_list_end(element); element += element[1]) {
    if (element[0] < ELEMENT_TYPE_COUNT) ELEMENT_DRAW[element[0]](o, element, &draw_bar);
  }
}

// On a window narrower than 121 pixels there is no room beside the control slots; the name is
// then shortened to the window's interior instead of running past its right edge.
void interface_draw_header(object* o) {
  canvas c = canvas_of(o);
  int64_t width = o->width;
  look_area band = look_header_band(width);
  if (band.right >= band.left)
    canvas_fill(c, band.left, band.top, band.right, band_bottom(o, band.bottom - 1), LOOK_BAND);
  int64_t room = width >= NAME_ROOM_MARGIN ? width - NAME_ROOM_MARGIN : width - 1 - NAME_X;
  // No room at all is a room of 0: a name with a byte that has no glyph still keeps its length.
  if (room < 0) room = 0;
  uint8_t n = text_fit(o->name, &o->name_length, room);
  if (n > 0) canvas_text(c, o->name, n, NAME_X, NAME_Y, TEXT_ALIGN_LEFT);
}

void interface_draw_control(object* o, element_rectangle* element) {
  canvas c = canvas_of(o);
  const control_look& look = CONTROL_LOOKS[element->type - ELEMENT_TYPE_CONTROL_CLOSE];
  int64_t x = element->x;
  int64_t y = element->y;
  uint32_t background = (element->flags & ELEMENT_FLAG_HOVER) ? look.hover : LOOK_BAND;
  canvas_fill(c, x, y + 1, x + LOOK_CONTROL_SIZE - 1, y + LOOK_CONTROL_SIZE - 1, background);
  for (uint64_t r = 0; r < look.run_count; r++) {
    const glyph_run& run = look.runs[r];
    for (int64_t i = 0; i < int64_t(GLYPH_RUN_LENGTH); i++) {
      int64_t px = x + run.x + run.dx * i;
      int64_t py = y + run.y + run.dy * i;
      canvas_fill(c, px, py, px, py, LOOK_TEXT);
    }
  }
}

// A button without height is its text alone. One without width still gets the border's side
// columns x and x - 1 in the rows between its top and bottom.
void interface_draw_button(object* o, element_label* element) {
  const element_rectangle& r = element->rectangle;
  if (r.height > 0) {
    canvas c = canvas_of(o);
    int64_t left = r.x;
    int64_t top = r.y;
    int64_t right = left + r.width - 1;
    int64_t bottom = top + r.height - 1;
    uint32_t body = (r.flags & ELEMENT_FLAG_HOVER) ? LOOK_HOVER : LOOK_RAISED;
    canvas_fill(c, left, top, right, bottom, body);
    canvas_fill(c, left, top, right, top, LOOK_BORDER);
    canvas_fill(c, left, bottom, right, bottom, LOOK_BORDER);
    canvas_fill(c, left, top + 1, left, bottom - 1, LOOK_BORDER);
    canvas_fill(c, right, top + 1, right, bottom - 1, LOOK_BORDER);
  }
  interface_draw_label(o, element);
}

void interface_draw_label(object* o, element_label* element) {
  uint8_t n = text_fit(element->text, &element->text_length, element->rectangle.width);
  if (n == 0) return;
  int64_t x, y;
  text_anchor(element->rectangle, element->alignment, &x, &y);
  canvas_text(canvas_of(o), element->text, n, x, y, element->alignment);
}

// Option widths were made to fit their texts, so an option's text is not shortened.
void interface_draw_option(object* o, element_option* element, uint8_t draw_bar) {
  canvas c = canvas_of(o);
  if (draw_bar == 1 && o->width >= 3) {
    canvas_fill(c, 1, LOOK_MENU_BAR_TOP, int64_t(o->width) - 2,
                band_bottom(o, LOOK_MENU_BAR_BOTTOM), LOOK_BAND);
  }
  const element_rectangle& r = element->rectangle;
  if (r.width > 0) {
    uint32_t background = (r.flags & ELEMENT_FLAG_HOVER) ? LOOK_RAISED : LOOK_BAND;
    canvas_fill(c, r.x, r.y, int64_t(r.x) + r.width - 1, int64_t(r.y) + r.height - 1, background);
  }
  int64_t x, y;
  text_anchor(r, element->alignment, &x, &y);
  canvas_text(c, element->text, element->text_length, x, y, element->alignment);
}

}  // namespace tessera
