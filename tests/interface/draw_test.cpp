// Element drawing, pixel for pixel: each window is compared whole with a picture painted from the
// coordinates and colours the drawing promises, texts included.
#include <gtest/gtest.h>

#include "example_150.h"
#include "interface_fixture.h"
#include "picture.h"

namespace {

// Expected colours are spelled out here as opaque values, alpha in the top byte, so a colour
// changed in the drawing shows up as a pixel mismatch.
constexpr uint32_t BAND = 0xFF282828;
constexpr uint32_t INTERIOR = 0xFF202020;
constexpr uint32_t RAISED = 0xFF303030;
constexpr uint32_t BORDER = 0xFF383838;
constexpr uint32_t HOVER = 0xFF404040;
constexpr uint32_t CLOSE_HOVER = 0xFF802020;
constexpr uint32_t GLYPH = 0xFFF0F0F0;

// The offset counts bytes, and the caller must name the type that really lies there: a control
// takes 14 bytes, a header 35, an option 96, a label or button 240. The pointer leads into the
// live list, so a flag set through it is seen by the next draw call.
template <typename T>
T* element_at_offset(uint8_t* list, uint64_t offset) {
  return reinterpret_cast<T*>(list + offset);
}

using DrawTest = InterfaceTest;

TEST_F(DrawTest, Window150By80WithControlsHeaderAndMenu) {
  canvas_window w(150, 80);
  uint8_t* list = compile_and_draw(&w.o, EXAMPLE_150);
  EXPECT_TRUE(same_pixels(w, example_150_picture()));
  // Fitting the name to its room changes the object's own record, not just the pixels.
  EXPECT_EQ(w.o.name_length, 4);
  EXPECT_EQ(text_of(w.o.name, w.o.name_length), "Hell");
  EXPECT_NE(object_flags(&w.o) & OBJECT_FLAG_HEADER, 0);
  // The controls stand at 129, 109 and 89; the text picture above proves the glyphs' places.
  EXPECT_EQ(element_at_offset<element_rectangle>(list, 0)->x, 129);
  EXPECT_EQ(element_at_offset<element_rectangle>(list, 28)->x, 89);
  EXPECT_TRUE(w.canaries_intact());
}

TEST_F(DrawTest, HoveredControlsChangeTheirBackgroundOnly) {
  canvas_window w(150, 80);
  uint8_t* list = compile_and_draw(&w.o, EXAMPLE_150);
  // The three controls open the list, 14 bytes each: close, maximize, minimize.
  for (uint64_t offset : {0, 14, 28}) {
    auto* control = element_at_offset<element_rectangle>(list, offset);
    control->flags |= ELEMENT_FLAG_HOVER;
    interface_draw_control(&w.o, control);
  }
  picture p = example_150_picture();
  // The fills start at row 1 and end at column 148, since hovering must leave the window's frame
  // in row 0 and column 149 alone. They also cover the glyphs in the picture, which are therefore
  // painted again.
  p.fill(129, 1, 148, 19, CLOSE_HOVER);
  p.fill(109, 1, 128, 19, HOVER);
  p.fill(89, 1, 108, 19, HOVER);
  close_glyph(p, 129);
  maximize_glyph(p, 109);
  minimize_glyph(p, 89);
  EXPECT_TRUE(same_pixels(w, p));

  // With the bit cleared, a redraw has to bring back the plain background exactly, with no trace
  // of the hover colour.
  for (uint64_t offset : {0, 14, 28}) {
    auto* control = element_at_offset<element_rectangle>(list, offset);
    control->flags &= uint8_t(~ELEMENT_FLAG_HOVER);
    interface_draw_control(&w.o, control);
  }
  EXPECT_TRUE(same_pixels(w, example_150_picture()));
}

// The text's x 9 and y 29 become 10 and 30 inside the frame, so 50 by 20 covers columns 10 to 59
// and rows 30 to 49. "OK" is 19 wide and centred on 10 + 25 = 35, so it starts at 26; its 16 rows
// start at 30 + (20 - 16) / 2 = 32.
picture button_picture(uint32_t body) {
  picture p(150, 80);
  p.frame();
  p.fill(10, 30, 59, 49, BORDER);
  p.fill(11, 31, 58, 48, body);
  p.text(35 - 19 / 2, 32, "OK");
  return p;
}

TEST_F(DrawTest, ButtonBodyBorderAndCentredText) {
  canvas_window w(150, 80);
  uint8_t* list =
      compile_and_draw(&w.o, R"({"button":{"x":9,"y":29,"width":50,"height":20,"value":"OK"}})");
  EXPECT_TRUE(same_pixels(w, button_picture(RAISED)));
  auto* button = element_at_offset<element_label>(list, 0);
  button->rectangle.flags |= ELEMENT_FLAG_HOVER;
  interface_draw_button(&w.o, button);
  EXPECT_TRUE(same_pixels(w, button_picture(HOVER)));
}

// Ranges are inclusive, and a last value below the first, such as 0 to -1, paints nothing.
struct narrow_button_case {
  const char* size;               // the button's "width" and "height"
  int border_left, border_right;  // columns of the border's sides, rows 31..48
  int border_top, border_bottom;  // rows of the border's top and bottom in column 10
};

// A button at (10, 30) without width or height: a zero height draws no body and no border; a
// zero width still gets the side columns x and x + width - 1 of the rows between.
TEST_F(DrawTest, ButtonsWithoutWidthOrHeight) {
  // For width 0 the right side falls on 10 + 0 - 1 = 9, left of the left side, and top and bottom
  // have no pixel. For width 1 both sides share column 10, which is border from row 30 to 49.
  const narrow_button_case cases[] = {
      {R"("width":0,"height":20)", 9, 10, 0, -1},
      {R"("width":1,"height":20)", 10, 10, 30, 49},
      {R"("width":0,"height":0)", 0, -1, 0, -1},
      {R"("width":9,"height":0)", 0, -1, 0, -1},
  };
  for (const narrow_button_case& c : cases) {
    canvas_window w(150, 80);
    compile_and_draw(&w.o, std::string(R"({"button":{"x":9,"y":29,)") + c.size + "}}");
    picture p(150, 80);
    p.frame();
    p.fill(c.border_left, 31, c.border_right, 48, BORDER);
    p.fill(10, c.border_top, 10, c.border_bottom, BORDER);
    EXPECT_TRUE(same_pixels(w, p)) << c.size;
  }
}

TEST_F(DrawTest, LabelShortenedToItsWidthForGood) {
  canvas_window w(150, 80);
  uint8_t* list = compile_and_draw(
      &w.o, R"({"label":{"x":9,"y":29,"width":30,"height":20,"value":"Hello world"},)"
            R"("label":{"x":9,"y":59,"value":"Hello world"}})");
  picture p(150, 80);
  p.frame();
  p.text(10, 32, "Hell");
  EXPECT_TRUE(same_pixels(w, p));
  // The cut is stored in the element, so later draws start from 4 characters and must not shorten
  // the text further.
  EXPECT_EQ(element_at_offset<element_label>(list, 0)->text_length, 4);
  EXPECT_EQ(element_at_offset<element_label>(list, 240)->text_length, 0);  // 0 wide
  interface_draw(&w.o);  // blended once more over the same place
  EXPECT_EQ(element_at_offset<element_label>(list, 0)->text_length, 4);
}

// The tab has no glyph, so the text is neither cut to the 30 columns nor drawn; all 11 characters
// stay in the element.
TEST_F(DrawTest, LabelWithATabKeepsItsLengthAndShowsNothing) {
  canvas_window w(150, 80);
  uint8_t* list = compile_and_draw(
      &w.o, "{\"label\":{\"x\":9,\"y\":29,\"width\":30,\"height\":20,\"value\":\"Hello\tworld\"}}");
  picture p(150, 80);
  p.frame();
  EXPECT_TRUE(same_pixels(w, p));
  EXPECT_EQ(element_at_offset<element_label>(list, 0)->text_length, 11);
}

TEST_F(DrawTest, LabelAlignmentBitsPlaceTheAnchor) {
  canvas_window w(150, 80);
  // The list is only compiled, not drawn, so the picture has no frame and no left-aligned text
  // beneath the label.
  uint8_t* list = compile(&w.o, R"({"label":{"x":9,"y":9,"width":100,"height":30,"value":"Hi"}})");
  auto* label = element_at_offset<element_label>(list, 0);
  label->alignment = ELEMENT_ALIGN_RIGHT;
  interface_draw_label(&w.o, label);
  picture p(150, 80);
  p.text(110 - 15, 10 + 7, "Hi");  // ends just left of the right edge, rows centred in 30
  EXPECT_TRUE(same_pixels(w, p));
}

// The header is drawn from the object's name alone, without a list. Columns 139 to 198, three
// slots of 20, must keep the old colour, and so must row 20, which a full draw does paint.
TEST_F(DrawTest, HeaderBandRepaintStopsAtTheControlSlots) {
  constexpr uint32_t OLD = 0xFF123456;
  canvas_window w(200, 40, OLD);
  w.o.name_length = 11;
  std::memcpy(w.o.name, "Hello world", 11);
  interface_draw_header(&w.o);
  picture p(200, 40, OLD);
  p.fill(1, 1, 138, 19, BAND);
  p.text(7, 4, "Hello world");  // 77 pixels: drawn whole in a room of 79
  EXPECT_TRUE(same_pixels(w, p));
  EXPECT_EQ(w.o.name_length, 11);
}

// The second header has to repaint the whole band, or pixels of "First" would remain beside "B".
TEST_F(DrawTest, TwoHeadersTheSecondNameWins) {
  canvas_window w(200, 40);
  compile_and_draw(&w.o, R"({"header":"First","header":"B"})");
  EXPECT_EQ(text_of(w.o.name, w.o.name_length), "B");
  picture p(200, 40);
  p.frame();
  p.fill(1, 1, 198, 20, BAND);
  p.text(7, 4, "B");
  EXPECT_TRUE(same_pixels(w, p));
}

TEST_F(DrawTest, HoveredOptionRedrawsItsOwnRectangleOnly) {
  canvas_window w(150, 80);
  uint8_t* list = compile_and_draw(&w.o, EXAMPLE_150);
  // Three controls (42 bytes), the header (35) and the first option (96) come before "Edit".
  auto* edit = element_at_offset<element_option>(list, 42 + 35 + 96);
  ASSERT_EQ(edit->rectangle.type, ELEMENT_TYPE_MENU_OPTION);
  edit->rectangle.flags |= ELEMENT_FLAG_HOVER;
  interface_draw_option(&w.o, edit, 0);
  picture p = example_150_picture();
  p.fill(37, 21, 74, 40, RAISED);
  p.text(56 - 13, 23, "Edit");
  EXPECT_TRUE(same_pixels(w, p));
}

// Pass -1 for no hovered row. Columns 0 to 5 keep the window's background, and a hovered row takes
// that same colour.
picture submenu_picture(int hovered_row) {
  picture p(50, 32, RAISED);
  p.fill(6, 0, 49, 15, hovered_row == 0 ? RAISED : BAND);
  p.fill(6, 16, 49, 31, hovered_row == 1 ? RAISED : BAND);
  p.text(6, 0, "Copy");
  p.text(6, 16, "Paste");
  return p;
}

TEST_F(DrawTest, SubmenuWindowRows) {
  object* o = object_create(0, 0, 302, 202, OBJECT_FLAG_NEW);
  // Compiling the parent also creates and paints the submenu window, so its pixels can be compared
  // without a draw call.
  uint8_t* list =
      compile(o, R"({"menu":{"option":{"value":"Edit","submenu":{"option":{"value":"Copy"},)"
                 R"("option":{"value":"Paste"}}}}})");
  object* s = object_find_by_id(element_at_offset<element_option>(list, 0)->submenu_id);
  ASSERT_NE(s, nullptr);
  canvas_window view(50, 32);  // the submenu's pixels, compared through a window of its size
  std::memcpy(view.o.base_address, s->base_address, s->size_byte);
  EXPECT_TRUE(same_pixels(view, submenu_picture(-1)));

  // The submenu's list can be fetched through object_elements because that window does not carry
  // the new flag, unlike its parent here. "Paste" is the second row, 96 bytes in.
  auto* paste = element_at_offset<element_option>(object_elements(s), 96);
  paste->rectangle.flags |= ELEMENT_FLAG_HOVER;
  interface_draw_option(s, paste, 0);
  // The view holds a copy, so the redrawn pixels must be copied again before comparing.
  std::memcpy(view.o.base_address, s->base_address, s->size_byte);
  EXPECT_TRUE(same_pixels(view, submenu_picture(1)));
}

}  // namespace
