// Drawing never writes outside the object's pixels: elements partly or wholly outside, narrow and
// low windows, low elements and headers with no room. Every window's buffer lies between canary
// borders that must come through unchanged.
#include <gtest/gtest.h>

#include "interface_fixture.h"
#include "picture.h"

namespace {

const char* HOSTILE_TEXTS[] = {
    R"({"management":7,"header":"Hello world","menu":{"option":{"value":"File"},"option":{"value":"Edit"}}})",
    R"({"label":{"x":-50,"y":-30,"width":300,"height":5,"value":"outside"}})",
    R"({"button":{"x":32000,"y":32000,"width":65535,"height":65535,"value":"far"}})",
    R"({"button":{"x":-32768,"y":-32768,"width":65535,"height":65535,"value":"W"}})",
    R"({"button":{"x":-3,"y":-3,"width":1,"height":1,"value":"x"}})",
    R"({"label":{"y":-1,"width":40,"height":0,"value":"low"},"button":{"width":40,"height":7,"value":"low"}})",
    R"({"label":{"x":-18,"y":-5,"width":20,"height":3,"value":"Wm"}})",
    R"({"menu":{"option":{"value":"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},)"
    R"("option":{"value":"Edit"}}})",
    R"({"header":"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW","management":-1,"header":"Hi"})",
};

const uint16_t SIZES[][2] = {{1, 1},   {2, 2},    {3, 3},    {8, 40},   {20, 10},
                             {60, 30}, {120, 21}, {121, 40}, {150, 15}, {150, 80}};

TEST_F(InterfaceTest, NoDrawingWritesOutsideTheObject) {
  for (const char* text : HOSTILE_TEXTS) {
    for (const auto& size : SIZES) {
      canvas_window w(size[0], size[1]);
      uint8_t* list = compile_and_draw(&w.o, text);
      // Every element once more with the hover bit, as the input step redraws it.
      for (uint8_t* e = list; !element_list_end(e); e += e[1]) {
        if (e[0] == ELEMENT_TYPE_HEADER) continue;
        e[2] |= ELEMENT_FLAG_HOVER;
        if (e[0] == ELEMENT_TYPE_BUTTON)
          interface_draw_button(&w.o, reinterpret_cast<element_label*>(e));
        if (e[0] >= ELEMENT_TYPE_CONTROL_CLOSE && e[0] <= ELEMENT_TYPE_CONTROL_MAXIMIZE) {
          interface_draw_control(&w.o, reinterpret_cast<element_rectangle*>(e));
        }
        if (e[0] == ELEMENT_TYPE_MENU_OPTION) {
          interface_draw_option(&w.o, reinterpret_cast<element_option*>(e), 1);
        }
      }
      EXPECT_TRUE(w.canaries_intact()) << size[0] << "x" << size[1] << " " << text;
    }
  }
}

TEST_F(InterfaceTest, NarrowWindowShortensTheNameToItsInterior) {
  canvas_window w(60, 30);
  compile_and_draw(&w.o, R"({"header":"Hello world"})");
  // "Hello w" is 51 pixels wide and fits the 52 columns from 7 to 58; "Hello wo" would not.
  EXPECT_EQ(text_of(w.o.name, w.o.name_length), "Hello w");
  picture p(60, 30);
  p.frame();
  p.fill(1, 1, 58, 20, 0xFF282828);
  p.text(7, 4, "Hello w");
  EXPECT_TRUE(same_pixels(w, p));
}

TEST_F(InterfaceTest, NameWithoutAnyRoomIsNotDrawn) {
  canvas_window w(8, 30);
  compile_and_draw(&w.o, R"({"header":"Hello"})");
  EXPECT_EQ(w.o.name_length, 0);
  EXPECT_TRUE(w.canaries_intact());
}

struct narrow_name_case {
  uint16_t width;
  const char* name;
  uint8_t kept;  // name_length after drawing
};

// A name holding a byte without a glyph is never shortened, however narrow the window.
TEST_F(InterfaceTest, NarrowHeaderKeepsANameItCannotDraw) {
  const narrow_name_case cases[] = {{5, "a\tb", 3}, {5, "ab", 0}, {60, "a\tb", 3}};
  for (const narrow_name_case& c : cases) {
    canvas_window w(c.width, 30);
    compile_and_draw(&w.o, std::string(R"({"header":")") + c.name + R"("})");
    EXPECT_EQ(w.o.name_length, c.kept) << c.width << " " << c.name;
    EXPECT_TRUE(w.canaries_intact());
  }
}

TEST_F(InterfaceTest, TextThatWouldLeaveTheObjectIsSkipped) {
  // A window too low for the name's 16 rows, and a label whose centred rows start above row 0.
  canvas_window low(150, 12);
  compile_and_draw(&low.o,
                   R"({"header":"Hi","label":{"y":-1,"width":40,"height":2,"value":"Hi"}})");
  picture p(150, 12);
  p.frame();
  p.fill(1, 1, 148, 10, 0xFF282828);
  EXPECT_TRUE(same_pixels(low, p));
  EXPECT_EQ(low.o.name_length, 2);  // it fits the room; only the rows do not

  // Low but with room above: the text's rows reach above the element, still inside the object.
  canvas_window room(150, 80);
  compile_and_draw(&room.o, R"({"label":{"x":9,"y":29,"width":40,"height":4,"value":"Hi"}})");
  picture q(150, 80);
  q.frame();
  q.text(10, 30 - 6, "Hi");
  EXPECT_TRUE(same_pixels(room, q));
}

TEST_F(InterfaceTest, BufferSmallerThanTheSizeIsDrawnOnlyWhereItHoldsPixels) {
  canvas_window w(50, 10);
  w.o.height = 100;  // a record whose size_byte covers 10 rows only
  compile_and_draw(&w.o, R"({"header":"Hi","button":{"y":5,"width":40,"height":60}})");
  EXPECT_TRUE(w.canaries_intact());
  EXPECT_EQ(w.at(0, 0), 0x40000000u);
}

TEST_F(InterfaceTest, ObjectsWithoutPixelsAreLeftAlone) {
  object o{};
  o.width = 150;
  o.height = 80;
  o.size_byte = 150 * 80 * 4;
  compile(&o, R"({"management":7,"header":"Hello world","label":{"value":"a"},)"
              R"("button":{"width":9,"height":9},"menu":{"option":{"value":"F"}}})");
  interface_draw_frame(&o);
  interface_draw(&o);
  EXPECT_EQ(o.name_length, 4);  // the name is still fitted to its room
}

}  // namespace
