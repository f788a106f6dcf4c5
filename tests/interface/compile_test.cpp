// interface_size and interface_compile: the element list's exact bytes for each key of the
// vocabulary, values of the wrong kind, texts longer than their fields, submenu windows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interface/compile_internal.h"
#include "interface_fixture.h"

namespace {

const char* WORKED_EXAMPLE =
    R"({"header":"Hello","management":7,)"
    R"("label":{"x":5,"y":30,"width":100,"height":20,"value":"abc"},)"
    R"("button":{"x":-10,"y":-5,"width":50,"height":20,"value":"OK"},)"
    R"("menu":{"option":{"value":"File","id":3},"option":{"value":"Edit","id":4,)"
    R"("submenu":{"option":{"value":"Copy","id":9},"option":{"value":"Paste","id":10}}}}})";

const element_rectangle& rect_at(const uint8_t* list, uint64_t offset) {
  return *reinterpret_cast<const element_rectangle*>(list + offset);
}
const element_label& label_at(const uint8_t* list, uint64_t offset) {
  return *reinterpret_cast<const element_label*>(list + offset);
}
const element_option& option_at(const uint8_t* list, uint64_t offset) {
  return *reinterpret_cast<const element_option*>(list + offset);
}

void expect_rect(const element_rectangle& r, int16_t id, int16_t x, int16_t y, uint16_t w,
                 uint16_t h) {
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.reserved, 0);
  EXPECT_EQ(r.id, id);
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
}

// Every field the compiler writes into one element, as a row of a table of expected lists; the
// fields a type lacks stay zero (a header has a name and a size only, a control no text).
struct element_row {
  uint64_t offset;
  uint8_t type;
  uint8_t size;
  int16_t id = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t alignment = 0;
  std::string text = "";
  bool submenu = false;  // the option names a submenu window
  uint8_t flags = 0;     // the rectangle's flags and reserved bytes
  uint8_t reserved = 0;
  bool operator==(const element_row&) const = default;
};

void PrintTo(const element_row& r, std::ostream* os) {
  *os << "{" << r.offset << ", type " << int(r.type) << ", size " << int(r.size) << ", id " << r.id
      << ", " << r.x << "," << r.y << " " << r.width << "x" << r.height << ", align "
      << int(r.alignment) << ", \"" << r.text << "\"" << (r.submenu ? ", submenu" : "")
      << ", flags " << int(r.flags) << ", reserved " << int(r.reserved) << "}";
}

element_row row_at(const uint8_t* list, uint64_t offset) {
  element_row row{offset, list[offset], list[offset + 1]};
  if (row.type == ELEMENT_TYPE_HEADER) {
    auto& header = *reinterpret_cast<const element_header*>(list + offset);
    row.text = text_of(header.name, header.name_length);
    return row;
  }
  const element_rectangle& r = rect_at(list, offset);
  row.id = r.id;
  row.x = r.x;
  row.y = r.y;
  row.width = r.width;
  row.height = r.height;
  row.flags = r.flags;
  row.reserved = r.reserved;
  if (row.type == ELEMENT_TYPE_LABEL || row.type == ELEMENT_TYPE_BUTTON) {
    row.alignment = label_at(list, offset).alignment;
    row.text = text_of(label_at(list, offset).text, label_at(list, offset).text_length);
  }
  if (row.type == ELEMENT_TYPE_MENU_OPTION || row.type == ELEMENT_TYPE_SUBMENU_OPTION) {
    const element_option& option = option_at(list, offset);
    row.alignment = option.alignment;
    row.text = text_of(option.text, option.text_length);
    row.submenu = option.submenu_id != 0;
  }
  return row;
}

// The rows of a whole list, in order.
std::vector<element_row> rows_of(const uint8_t* list) {
  std::vector<element_row> rows;
  for (const element_at& e : elements_of(list)) rows.push_back(row_at(list, e.offset));
  return rows;
}

using CompileTest = InterfaceTest;

TEST_F(CompileTest, WorkedExampleList) {
  object* o = object_create(10, 10, 302, 202, OBJECT_FLAG_NEW);
  guarded_text measured(WORKED_EXAMPLE);
  EXPECT_EQ(interface_size(measured.data()), 750u);

  uint64_t pages_before = test_kernel_current().pages_in_use;
  const uint8_t* list = compile(o, WORKED_EXAMPLE);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(element_list_bytes(list), 750u);
  EXPECT_EQ(list[749], 0);
  EXPECT_EQ(test_kernel_current().allocations.at(const_cast<uint8_t*>(list)), 1u);
  EXPECT_EQ(rows_of(list),
            (std::vector<element_row>{
                {0, ELEMENT_TYPE_HEADER, 35, 0, 0, 0, 0, 0, 0, "Hello"},
                {35, ELEMENT_TYPE_CONTROL_CLOSE, 14, 0, 281, 0, 20, 20},
                {49, ELEMENT_TYPE_CONTROL_MAXIMIZE, 14, 0, 261, 0, 20, 20},
                {63, ELEMENT_TYPE_CONTROL_MINIMIZE, 14, 0, 241, 0, 20, 20},
                {77, ELEMENT_TYPE_LABEL, 240, 0, 6, 31, 100, 20, 0, "abc"},
                {317, ELEMENT_TYPE_BUTTON, 240, 0, 242, 177, 50, 20, ELEMENT_ALIGN_CENTER, "OK"},
                {557, ELEMENT_TYPE_MENU_OPTION, 96, 3, 1, 21, 36, 20, ELEMENT_ALIGN_CENTER, "File"},
                {653, ELEMENT_TYPE_MENU_OPTION, 96, 4, 37, 21, 38, 20, ELEMENT_ALIGN_CENTER, "Edit",
                 true}}));
  EXPECT_NE(object_flags(o) & OBJECT_FLAG_HEADER, 0);

  // The submenu window: its own hidden object, 50 x 32, with two rows and the end byte at 192.
  object* s = object_find_by_id(option_at(list, 653).submenu_id);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, o);
  EXPECT_EQ(s->width, 50);
  EXPECT_EQ(s->height, 32);
  EXPECT_EQ(s->x, 0);
  EXPECT_EQ(s->y, 0);
  EXPECT_EQ(object_flags(s), OBJECT_FLAG_EXIST | 0x0810);
  ASSERT_NE(s->base_address, nullptr);
  const uint8_t* rows = object_elements(s);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows_of(rows),
            (std::vector<element_row>{
                {0, ELEMENT_TYPE_SUBMENU_OPTION, 96, 9, 6, 0, 44, 16, 0, "Copy"},
                {96, ELEMENT_TYPE_SUBMENU_OPTION, 96, 10, 6, 16, 44, 16, 0, "Paste"}}));
  EXPECT_EQ(element_list_bytes(rows), 193u);
  // Window list, submenu pixels and submenu list: one page each, nothing else.
  EXPECT_EQ(test_kernel_current().pages_in_use - pages_before, 1u + 2u + 1u);
}

TEST_F(CompileTest, ElementListIsPublishedOnlyWithoutTheNewFlag) {
  object* o = object_create(0, 0, 100, 50, OBJECT_FLAG_NEW);
  const uint8_t* list = compile(o, R"({"header":"A"})");
  EXPECT_EQ(object_elements(o), nullptr);
  object_flags_clear(o, OBJECT_FLAG_NEW);
  EXPECT_EQ(object_elements(o), list);
}

struct management_case {
  int64_t bits;
  std::vector<std::pair<uint8_t, int16_t>> controls;  // type, x in an object 300 wide
};

TEST_F(CompileTest, ManagementBitsFillSlotsFromTheRight) {
  const std::vector<management_case> cases = {
      {2, {{ELEMENT_TYPE_CONTROL_MAXIMIZE, 279}}},
      {6, {{ELEMENT_TYPE_CONTROL_MAXIMIZE, 279}, {ELEMENT_TYPE_CONTROL_MINIMIZE, 259}}},
      {5, {{ELEMENT_TYPE_CONTROL_CLOSE, 279}, {ELEMENT_TYPE_CONTROL_MINIMIZE, 259}}},
      {8, {}},
      {15,
       {{ELEMENT_TYPE_CONTROL_CLOSE, 279},
        {ELEMENT_TYPE_CONTROL_MAXIMIZE, 259},
        {ELEMENT_TYPE_CONTROL_MINIMIZE, 239}}},
      {-1,
       {{ELEMENT_TYPE_CONTROL_CLOSE, 279},
        {ELEMENT_TYPE_CONTROL_MAXIMIZE, 259},
        {ELEMENT_TYPE_CONTROL_MINIMIZE, 239}}},
  };
  for (const management_case& c : cases) {
    canvas_window w(300, 100);
    std::string text = "{\"management\":" + std::to_string(c.bits) + "}";
    const uint8_t* list = compile(&w.o, text);
    std::vector<std::pair<uint8_t, int16_t>> got;
    for (const element_at& e : elements_of(list)) {
      got.push_back({e.type, rect_at(list, e.offset).x});
      expect_rect(rect_at(list, e.offset), 0, rect_at(list, e.offset).x, 0, 20, 20);
    }
    EXPECT_EQ(got, c.controls) << text;
    EXPECT_EQ(element_list_bytes(list), 14 * c.controls.size() + 1) << text;
  }
}

struct label_case {
  const char* fields;
  int16_t x, y;
  uint16_t width, height;
};

TEST_F(CompileTest, LabelCoordinatesAndValuesOfTheWrongKind) {
  const std::vector<label_case> cases = {
      {R"("x":-2,"width":10)", 288, 0, 10, 0},
      {R"("x":-1,"y":-1,"width":10)", 0, 0, 10, 0},
      {R"("x":-10,"y":-5,"width":50,"height":20)", 240, 75, 50, 20},
      {R"("value":"no size")", 0, 0, 0, 0},
      {R"("x":"5","y":null,"width":{"a":1},"height":[3])", 1, 1, 0, 0},
      {R"("x":true,"y":false,"width":true,"height":xyz)", 2, 1, 1, 0},
      {R"("x":4,"x":6,"width":70000)", 7, 0, 4464, 0},
  };
  for (const label_case& c : cases) {
    canvas_window w(300, 100);
    std::string text = std::string("{\"label\":{") + c.fields + "}}";
    const uint8_t* list = compile(&w.o, text);
    ASSERT_EQ(elements_of(list), (std::vector<element_at>{{0, ELEMENT_TYPE_LABEL}})) << text;
    expect_rect(label_at(list, 0).rectangle, 0, c.x, c.y, c.width, c.height);
  }
}

struct element_id_case {
  const char* text;
  uint8_t type;
  int16_t id;
};

// A button keeps its optional "id" (the last one given, 16 bits); a label keeps 0 whatever it
// holds, and a button without "id" stays 0.
TEST_F(CompileTest, ButtonsTakeAnOptionalIdAndLabelsKeepZero) {
  const element_id_case cases[] = {
      {R"({"button":{"value":"OK","id":7}})", ELEMENT_TYPE_BUTTON, 7},
      {R"({"button":{"id":-3,"value":"OK","id":65540}})", ELEMENT_TYPE_BUTTON, 4},
      {R"({"button":{"id":-2}})", ELEMENT_TYPE_BUTTON, -2},
      {R"({"button":{"value":"OK"}})", ELEMENT_TYPE_BUTTON, 0},
      {R"({"button":{"id":"x"}})", ELEMENT_TYPE_BUTTON, 0},
      {R"({"label":{"value":"L","id":9}})", ELEMENT_TYPE_LABEL, 0},
  };
  for (const element_id_case& c : cases) {
    canvas_window w(300, 100);
    const uint8_t* list = compile(&w.o, c.text);
    ASSERT_EQ(elements_of(list), (std::vector<element_at>{{0, c.type}})) << c.text;
    EXPECT_EQ(label_at(list, 0).rectangle.id, c.id) << c.text;
  }
}

TEST_F(CompileTest, KeysExpectingAnObjectPassOverOtherKinds) {
  canvas_window w(300, 100);
  const uint8_t* list = compile(
      &w.o,
      R"({"label":5,"button":"b","menu":null,"menu":{"option":3,"option":"x","option":{"value":"A","submenu":"s"}},)"
      R"("label":{},"management":"7","management":true,"foo":{"header":"no"}})");
  EXPECT_EQ(elements_of(list), (std::vector<element_at>{{0, ELEMENT_TYPE_MENU_OPTION},
                                                        {96, ELEMENT_TYPE_LABEL},
                                                        {336, ELEMENT_TYPE_CONTROL_CLOSE}}));
  EXPECT_EQ(option_at(list, 0).submenu_id, 0u);
  EXPECT_EQ(option_at(list, 0).rectangle.width, 10u + 12u);
  expect_rect(label_at(list, 96).rectangle, 0, 0, 0, 0, 0);
  EXPECT_EQ(object_list_count, 0u);  // no submenu window was made
}

TEST_F(CompileTest, TextsLongerThanTheirFieldsAreCut) {
  canvas_window w(300, 100);
  std::string long_name(40, 'n');
  std::string long_label(300, 'l');
  std::string long_option(100, 'o');
  const uint8_t* list = compile(&w.o, "{\"header\":\"" + long_name + "\",\"label\":{\"value\":\"" +
                                          long_label + "\"},\"menu\":{\"option\":{\"value\":\"" +
                                          long_option + "\"}},\"header\":7}");
  ASSERT_EQ(elements_of(list), (std::vector<element_at>{{0, ELEMENT_TYPE_HEADER},
                                                        {35, ELEMENT_TYPE_LABEL},
                                                        {275, ELEMENT_TYPE_MENU_OPTION},
                                                        {371, ELEMENT_TYPE_HEADER}}));
  auto& header = *reinterpret_cast<const element_header*>(list);
  EXPECT_EQ(text_of(header.name, header.name_length), std::string(32, 'n'));
  EXPECT_EQ(text_of(label_at(list, 35).text, label_at(list, 35).text_length),
            std::string(224, 'l'));
  const element_option& option = option_at(list, 275);
  EXPECT_EQ(text_of(option.text, option.text_length), std::string(70, 'o'));
  EXPECT_EQ(option.rectangle.width, 70u * 9u + 12u);  // "o" is 9 pixels wide
  EXPECT_EQ(reinterpret_cast<const element_header*>(list + 371)->name_length, 0);  // a number
  EXPECT_EQ(list[406], 0);
}

TEST_F(CompileTest, MenuOptionsSideBySideAndEscapesKept) {
  canvas_window w(300, 100);
  const uint8_t* list = compile(
      &w.o,
      R"({"menu":{"option":{"value":"a\u00e9"},"option":{"id":5},"option":{"value":""},"x":1},)"
      R"("menu":{"option":{"value":"Edit","value":"Fil","id":70000}}})");
  // The second option has no value: 0 wide. A second menu starts again at x 1; inside an option
  // the last value counts.
  constexpr uint8_t MENU = ELEMENT_TYPE_MENU_OPTION;
  constexpr uint8_t CENTER = ELEMENT_ALIGN_CENTER;
  EXPECT_EQ(rows_of(list),
            (std::vector<element_row>{
                {0, MENU, 96, 0, 1, 21, 66, 20, CENTER, "a\\u00e9"},
                {96, MENU, 96, 5, 67, 21, 0, 20, CENTER, ""},
                {192, MENU, 96, 0, 67, 21, 12, 20, CENTER, ""},
                {288, MENU, 96, int16_t(70000 & 0xFFFF), 1, 21, 16 + 12, 20, CENTER, "Fil"}}));
}

TEST_F(CompileTest, TextWithoutPairsGivesTheEndByteAlone) {
  for (const char* t : {"{}", "hello", "[1,2]", "{", "\"a\":1}"}) {
    canvas_window w(100, 50);
    guarded_text measured(t);
    json_squeeze(measured.data());
    EXPECT_EQ(interface_size(measured.data()), 1u) << t;
    const uint8_t* list = compile(&w.o, t);
    ASSERT_NE(list, nullptr) << t;
    EXPECT_EQ(list[0], ELEMENT_TYPE_NULL) << t;
    EXPECT_EQ(element_list_bytes(list), 1u) << t;
  }
}

TEST_F(CompileTest, ListsLargerThanAPageTakeEveryPageTheyNeed) {
  std::string text = "{";
  for (int i = 0; i < 20; i++) text += R"("button":{"value":"b"},)";
  text += R"("header":"h"})";
  canvas_window w(300, 100);
  const uint8_t* list = compile(&w.o, text);
  EXPECT_EQ(element_list_bytes(list), 20u * 240u + 35u + 1u);
  EXPECT_EQ(test_kernel_current().allocations.at(const_cast<uint8_t*>(list)), 2u);
}

TEST_F(CompileTest, SubmenuRowsAgreeWithTheMeasuredWindow) {
  object* o = object_create(0, 0, 300, 100, OBJECT_FLAG_NEW);
  const uint8_t* list =
      compile(o, R"({"menu":{"option":{"value":"M","submenu":{"foo":1,"option":{"id":1},)"
                 R"("option":{"value":"Copy","value":"Paste","submenu":{"option":{"value":"x"}}},)"
                 R"("option":7,"bar":{"option":{}},"option":{}}}}})");
  object* s = object_find_by_id(option_at(list, 0).submenu_id);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(object_list_count, 2u);  // the window and one submenu: submenus do not nest
  EXPECT_EQ(s->width, 38 + 12);      // "Paste" is 38 pixels wide
  EXPECT_EQ(s->height, 3 * 16);
  const uint8_t* rows = object_elements(s);
  EXPECT_EQ(rows_of(rows), (std::vector<element_row>{
                               {0, ELEMENT_TYPE_SUBMENU_OPTION, 96, 1, 6, 0, 44, 16, 0, ""},
                               {96, ELEMENT_TYPE_SUBMENU_OPTION, 96, 0, 6, 16, 44, 16, 0, "Paste"},
                               {192, ELEMENT_TYPE_SUBMENU_OPTION, 96, 0, 6, 32, 44, 16, 0, ""}}));
  EXPECT_EQ(element_list_bytes(rows), 3u * 96u + 1u);
}

// A row's y is signed 16-bit, so a submenu window holds at most 2048 rows; every row it holds
// lies inside it.
TEST_F(CompileTest, SubmenuRowsStayInsideTheirWindow) {
  const std::pair<uint64_t, uint64_t> cases[] = {{2048, 2048}, {2049, 2048}, {4097, 2048}};
  for (const auto& [options, rows] : cases) {
    SetUp();
    std::string text = R"({"menu":{"option":{"value":"M","submenu":{)";
    for (uint64_t i = 0; i < options; i++) text += R"("option":{"value":"a"},)";
    text.back() = '}';
    text += "}}}";
    canvas_window w(300, 100);
    object* s = object_find_by_id(option_at(compile(&w.o, text), 0).submenu_id);
    ASSERT_NE(s, nullptr) << options;
    EXPECT_EQ(s->height, rows * 16) << options;
    const uint8_t* list = object_elements(s);
    ASSERT_NE(list, nullptr) << options;
    std::vector<element_at> elements = elements_of(list);
    EXPECT_EQ(elements.size(), rows) << options;
    for (const element_at& e : elements) {
      const element_rectangle& r = rect_at(list, e.offset);
      ASSERT_TRUE(r.y >= 0 && r.y + r.height <= s->height) << options << " row at " << r.y;
    }
  }
}

TEST_F(CompileTest, SubmenuWithoutRowsMakesNoWindow) {
  canvas_window w(300, 100);
  const uint8_t* list = compile(&w.o, R"({"menu":{"option":{"value":"A","submenu":{}}}})");
  EXPECT_EQ(option_at(list, 0).submenu_id, 0u);
  EXPECT_EQ(object_list_count, 0u);
}

const char* ONE_SUBMENU = R"({"menu":{"option":{"value":"A","submenu":{"option":{"value":"B"}}}}})";

TEST_F(CompileTest, FullArenaLeavesTheOptionWithoutASubmenu) {
  while (object_create(0, 0, 1, 1, 0)) {
  }
  uint64_t last_id = object_id_last;
  canvas_window w(300, 100);
  const uint8_t* list = compile(&w.o, ONE_SUBMENU);
  ASSERT_EQ(elements_of(list).size(), 1u);
  EXPECT_EQ(option_at(list, 0).submenu_id, 0u);
  EXPECT_EQ(object_id_last, last_id);
}

TEST_F(CompileTest, FailedListAllocationLeavesTheWindowWithoutElements) {
  test_kernel& k = test_kernel_current();
  k.page_limit = k.pages_in_use;
  canvas_window w(300, 100);
  EXPECT_EQ(compile(&w.o, R"({"header":"A"})"), nullptr);
  interface_draw(&w.o);  // nothing to draw, nothing read
  EXPECT_EQ(w.at(1, 1), 0u);
}

TEST_F(CompileTest, FailedSubmenuPixelsLeaveTheOptionWithoutASubmenu) {
  test_kernel& k = test_kernel_current();
  k.page_limit = k.pages_in_use + 1;  // the window's list only
  canvas_window w(300, 100);
  const uint8_t* list = compile(&w.o, ONE_SUBMENU);
  EXPECT_EQ(option_at(list, 0).submenu_id, 0u);
  // The record that was taken is handed back to the main loop for release.
  ASSERT_EQ(object_list_count, 1u);
  EXPECT_NE(object_flags(object_list[0]) & OBJECT_FLAG_RELEASE, 0);
}

TEST_F(CompileTest, FailedSubmenuListLeavesTheSubmenuWithoutElements) {
  test_kernel& k = test_kernel_current();
  k.page_limit = k.pages_in_use + 2;  // the window's list and the submenu's pixels
  canvas_window w(300, 100);
  const uint8_t* list = compile(&w.o, ONE_SUBMENU);
  object* s = object_find_by_id(option_at(list, 0).submenu_id);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(object_elements(s), nullptr);
  EXPECT_EQ(s->base_address[0], 0xFF303030u);  // background painted, no rows
}

struct repeated_submenu_case {
  const char* submenus;  // the option's "submenu" pairs
  uint64_t windows;      // submenu windows made
  uint16_t named_width;  // width of the window the option names
};

// Every "submenu" holding an object makes its window, in text order, and the option names the
// last one; a "submenu" of another kind is passed over and leaves the earlier one named.
TEST_F(CompileTest, EverySubmenuOfAnOptionMakesAWindowAndTheLastCounts) {
  const repeated_submenu_case cases[] = {
      {R"("submenu":{"option":{"value":"a"}},"submenu":{"option":{"value":"bb"}})", 2, 8 + 8 + 12},
      {R"("submenu":{"option":{"value":"a"}},"submenu":"s")", 1, 8 + 12},
      {R"("submenu":7,"submenu":{"option":{"value":"bb"}})", 1, 8 + 8 + 12},
      {R"("submenu":{},"submenu":{"option":{"value":"bb"}})", 1, 8 + 8 + 12},
  };
  for (const repeated_submenu_case& c : cases) {
    SetUp();
    canvas_window w(300, 100);
    std::string text = std::string(R"({"menu":{"option":{)") + c.submenus + "}}}";
    guarded_text counted(text);
    json_squeeze(counted.data());
    EXPECT_EQ(interface_windows(counted.data()), c.windows) << text;
    const uint8_t* list = compile(&w.o, text);
    EXPECT_EQ(object_list_count, c.windows) << text;
    object* s = object_find_by_id(option_at(list, 0).submenu_id);
    ASSERT_NE(s, nullptr) << text;
    EXPECT_EQ(s->width, c.named_width) << text;
    EXPECT_EQ(s, object_list[object_list_count - 1]) << text;  // the last one made
  }
}

// A text that changes between the measuring and the writing (the create hook compiles a copy of
// its own, so only a fault elsewhere could do this): sixty pairs that measure nothing become
// sixty labels, about 14 KB for a list measured at one page. The writer stops at the measured
// size, the list goes back, the submenu window already made is marked for release, and the
// compile fails.
TEST_F(CompileTest, TextChangedWhileCompilingFailsWithoutWritingPastTheList) {
  std::string text = R"({"menu":{"option":{"value":"A","submenu":{"option":{"value":"B"}}}})";
  for (int i = 0; i < 60; i++) text += R"(,"zzzzz":{"value":"x"})";
  text += "}";
  guarded_text changing(text);
  json_squeeze(changing.data());
  test_kernel& k = test_kernel_current();
  k.before_alloc = [&](uint64_t) {  // the list's allocation comes between the two walks
    std::string changed = changing.str();
    for (size_t at; (at = changed.find("zzzzz")) != std::string::npos;)
      changed.replace(at, 5, "label");
    std::copy(changed.begin(), changed.end(), changing.data());
  };
  uint64_t pages_before = k.pages_in_use;
  object* o = object_create(0, 0, 300, 100, OBJECT_FLAG_NEW);
  o->properties = changing.data();
  EXPECT_FALSE(interface_compile(o));
  k.before_alloc = nullptr;
  EXPECT_EQ(o->properties, nullptr);
  ASSERT_EQ(object_list_count, 2u);  // the window and the submenu window made for its option
  object* submenu = object_list[1];
  EXPECT_NE(object_flags(submenu) & OBJECT_FLAG_RELEASE, 0);
  // Only the submenu window's pixels and rows are still held, until the main loop frees them.
  EXPECT_EQ(k.pages_in_use, pages_before + pages_for_bytes(submenu->size_byte) + 1);
}

// Releasing a list's submenus reads an element's submenu field only when it is a menu option: a
// list whose last element is a short control, ending right before a guard page, is read no
// further than its terminator.
TEST(MenuRelease, ReadsOnlyTheOptionsSubmenuFields) {
  element_rectangle control{};
  control.type = ELEMENT_TYPE_CONTROL_CLOSE;
  control.size = sizeof control;
  std::vector<uint8_t> list(sizeof control + 2, 0);  // the control, then the terminator
  std::memcpy(list.data(), &control, sizeof control);
  guarded_buffer guarded = guarded_copy(list.data(), list.size());
  menu_release_submenus(guarded.data);
  guarded_free(guarded);
}

}  // namespace
