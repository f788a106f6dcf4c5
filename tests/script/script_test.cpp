// Scripts: each command's effect on the kernel (type lines and named keys among them), the checks
// before anything runs (with file and line), and expect-pixel.
#include <gtest/gtest.h>

#include <vector>

#include "hosted/kernel.h"
#include "kernel/keys.h"
#include "script/script.h"

using namespace tessera;

namespace {

// The tests depend on these sizes: the last pixel is (79, 63), and the error texts below quote
// columns 0 to 79 and rows 0 to 63.
constexpr uint16_t WIDTH = 80;
constexpr uint16_t HEIGHT = 64;

// Kept at namespace scope because count_iteration takes no argument to count into. SetUp zeroes it
// for each test, but it adds up over several run() calls within one test.
uint64_t iterations;
void count_iteration() {
  iterations++;
}

// Each test gets a freshly started kernel. Within a test, successive run() calls share that
// kernel, so keys, mouse state and pixels left by one script are still there for the next.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    host_kernel_config config;
    config.width = WIDTH;
    config.height = HEIGHT;
    config.virtual_time = true;
    table = host_kernel_start(config);
    iterations = 0;
    // Filled in only after host_kernel_start, which supplies the table and comes before the
    // framebuffer is asked for. count_iteration stands in for the main loop, so nothing but the
    // script itself acts on the kernel or takes queued keys.
    target = {WIDTH, HEIGHT, count_iteration, table, host_framebuffer()};
  }
  void TearDown() override { host_kernel_stop(); }

  // Gives the run's status: 0 when every line succeeded, 1 after a failed expect-pixel. The parse
  // check is an EXPECT because an ASSERT returns without a value, which a function returning int
  // cannot do.
  int run(const std::string& text) {
    host_script s;
    std::string error;
    EXPECT_TRUE(host_script_parse(text, "t.script", WIDTH, HEIGHT, s, error)) << error;
    return host_script_run(s, target);
  }

  kernel_interface* table = nullptr;
  host_script_target target;
};

TEST_F(Script, CommandsReachTheKernel) {
  std::string text =
      "# a comment\n"
      "\n"
      "frames 3\n"
      "move 79 63   # the last pixel\n"
      "down\n"
      "movekey on\n"
      "key 97\n"
      "key 0x5C\n"
      "clock 08:30:00\n"
      "exec debug\n"
      "frames 2\n";
  EXPECT_EQ(run(text), 0);
  // 3 + 2 from the two frames lines; the other commands run no iteration.
  EXPECT_EQ(iterations, 5u);
  EXPECT_EQ(table->mouse_x, 79);
  EXPECT_EQ(table->mouse_y, 63);
  EXPECT_EQ(table->mouse_status, 1);
  EXPECT_EQ(table->key_move_modifier, 1);
  // Keys come back in script order, and 0x5C reads as 92, so decimal and hexadecimal codes are
  // both accepted.
  EXPECT_EQ(table->keyboard_key_read(), 97);
  EXPECT_EQ(table->keyboard_key_read(), 92);
  // One byte each for hours, minutes and seconds in binary: 8 is 0x08, 30 is 0x1E, 0 is 0x00.
  EXPECT_EQ(table->time_rtc(), 0x081E00u);
  // Starts from the pressed button and the set modifier left by the first script, so the zeros
  // below show that these two commands cleared them.
  EXPECT_EQ(run("up\nmovekey off\n"), 0);
  EXPECT_EQ(table->mouse_status, 0);
  EXPECT_EQ(table->key_move_modifier, 0);
}

// A type line queues each character of the rest of its line, '#', spaces and backslash included,
// as its key code, and adds no enter; a key line takes a key's name for its code.
TEST_F(Script, TypeLinesAndNamedKeysQueueTheirCodes) {
  // In "  type  x\r" the indentation is skipped, one space ends the command word, the second space
  // is queued as text and the carriage return is dropped.
  EXPECT_EQ(run("type Hi, #1 \\ok\nkey enter\n  type  x\r\nkey up\nkey page-down\n"
                "key backspace\nkey escape\nkey delete\n"),
            0);
  // The closing KEY_NONE is the read from an emptied queue; it shows that no extra code, such as
  // an enter after a type line, was queued.
  const uint16_t expected[] = {'H',           'i',        ',',        ' ',     '#',
                               '1',           ' ',        '\\',       'o',     'k',
                               KEY_ENTER,     ' ',        'x',        KEY_UP,  KEY_PAGE_DOWN,
                               KEY_BACKSPACE, KEY_ESCAPE, KEY_DELETE, KEY_NONE};
  for (uint16_t code : expected) EXPECT_EQ(table->keyboard_key_read(), code);
  EXPECT_EQ(run("type " + std::string(HOST_SCRIPT_TYPE_MAX, 'a') + "\n"), 0);  // the longest
}

// Every name of the key table reads as its code.
TEST_F(Script, EveryKeyNameIsTheKeyCode) {
  for (const key_name& key : KEY_NAMES) {
    host_script s;
    std::string error;
    // An ASSERT, so that steps[0] is not read from a script that failed to parse.
    ASSERT_TRUE(
        host_script_parse(std::string("key ") + key.name, "t.script", WIDTH, HEIGHT, s, error))
        << error;
    EXPECT_EQ(s.steps[0].values[0], key.code) << key.name;
  }
}

TEST_F(Script, ExpectPixelComparesTheFramebuffer) {
  // Pixels lie row by row without padding, so column 2 of row 3 is index 3 * 80 + 2 = 242.
  host_framebuffer()[3 * WIDTH + 2] = 0xFF102030;
  EXPECT_EQ(run("expect-pixel 2 3 0xFF102030\n"), 0);
  ::testing::internal::CaptureStderr();
  // The expected colour differs by one in its lowest byte. It is written in lower case here but
  // reported in upper case, and the line number counts from 1 within this script.
  EXPECT_EQ(run("frames 1\nexpect-pixel 2 3 0xff102031\nframes 4\n"), 1);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "tessera: t.script:2: expect-pixel 2 3: expected 0xFF102031, got 0xFF102030\n");
  EXPECT_EQ(iterations, 1u);  // the run stops at the failed line
}

TEST_F(Script, BadLinesNameFileAndLine) {
  // Both texts end in an open quote; each case appends the value as reported and the closing
  // quote.
  const std::string key_expected =
      "key needs a key code from 1 to 65535 or a key's name (backspace, tab, enter, escape, "
      "backslash, delete, up, down, left, right, home, end, page-up, page-down), not '";
  const std::string type_expected = "type needs 1 to 64 printable ASCII characters, not '";
  struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"frames 1\nflip\n", "t.script:2: unknown command 'flip'"},
      {"frames\n", "t.script:1: frames takes 1 value"},
      {"down 1\n", "t.script:1: down takes 0 values"},
      {"\n\nmove 1\n", "t.script:3: move takes 2 values"},
      {"move 80 0\n", "t.script:1: move needs a column from 0 to 79, not '80'"},
      {"move 0 64\n", "t.script:1: move needs a row from 0 to 63, not '64'"},
      {"move -1 0\n", "t.script:1: move needs a column from 0 to 79, not '-1'"},
      {"frames many\n", "t.script:1: frames needs a count of iterations, not 'many'"},
      {"movekey yes\n", "t.script:1: movekey needs on or off, not 'yes'"},
      {"key 0\n", "t.script:1: " + key_expected + "0'"},
      {"key 65536\n", "t.script:1: " + key_expected + "65536'"},
      {"key 0xZZ\n", "t.script:1: " + key_expected + "0xZZ'"},
      {"key return\n", "t.script:1: " + key_expected + "return'"},
      {"key Enter\n", "t.script:1: " + key_expected + "Enter'"},
      {"type\n", "t.script:1: " + type_expected + "'"},
      {"type \n", "t.script:1: " + type_expected + "'"},
      {"type a\tb\n", "t.script:1: " + type_expected + "a\\x09b'"},
      {"type caf\xC3\xA9\n", "t.script:1: " + type_expected + "caf\\xC3\\xA9'"},
      {"type " + std::string(65, 'a') + "\n",
       "t.script:1: " + type_expected + std::string(40, 'a') + "...'"},
      {"clock 7:00\n", "t.script:1: clock needs HH:MM:SS, not '7:00'"},
      {"exec\n", "t.script:1: exec takes 1 value"},
      {"expect-pixel 1 1 0xFF00\n", "t.script:1: expect-pixel needs 0xAARRGGBB, not '0xFF00'"},
      {"expect-pixel 1 1 FF000000AA\n",
       "t.script:1: expect-pixel needs 0xAARRGGBB, not 'FF000000AA'"},
  };
  for (const auto& c : cases) {
    host_script s;
    std::string error;
    // Parsing alone must refuse the script: host_script_run is not called here, so a bad line is
    // found before an earlier good one, such as frames 1, takes effect.
    EXPECT_FALSE(host_script_parse(c.text, "t.script", WIDTH, HEIGHT, s, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Script, AMissingFileIsReported) {
  host_script s;
  std::string error;
  EXPECT_FALSE(host_script_load("/nonexistent/t.script", WIDTH, HEIGHT, s, error));
  EXPECT_EQ(error, "script /nonexistent/t.script cannot be read: No such file or directory");
}

}  // namespace
