// The console's terminal and commands, without a window.
#include <gtest/gtest.h>

#include <string>

#include "apps/console_commands.h"
#include "apps/terminal.h"
#include "kernel/keys.h"

namespace {

// Sends the text one key at a time and returns only the last key's result, so a refusal in the
// middle goes unseen.
terminal_result type(terminal& t, const std::string& text, std::string* line) {
  terminal_result last = TERMINAL_UNCHANGED;
  for (char c : text) last = terminal_key(t, uint16_t(c), line);
  return last;
}

TEST(terminal_test, TypingEchoesAndBackspaceErases) {
  terminal t = terminal_make(20, 4);
  std::string line;
  // Two backspaces cut "ecko" to "ec", and "ho" then completes "echo", so typing must resume where
  // erasing stopped.
  EXPECT_EQ(type(t, "ecko", &line), TERMINAL_CHANGED);
  EXPECT_EQ(terminal_key(t, KEY_BACKSPACE, &line), TERMINAL_CHANGED);
  EXPECT_EQ(terminal_key(t, KEY_BACKSPACE, &line), TERMINAL_CHANGED);
  type(t, "ho", &line);
  EXPECT_EQ(terminal_prompt_line(t), "> echo_");
  // Enter hands over the input without prompt or cursor, empties it, and keeps the prompt line
  // among the printed lines.
  EXPECT_EQ(terminal_key(t, KEY_ENTER, &line), TERMINAL_LINE);
  EXPECT_EQ(line, "echo");
  EXPECT_EQ(t.input, "");
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], "> echo");
}

TEST(terminal_test, KeysWithoutACharacterChangeNothing) {
  terminal t = terminal_make(20, 4);
  std::string line;
  // Backspace belongs here only because the input is still empty. 127 and 200 lie beyond printable
  // ASCII, which ends at 126.
  for (uint16_t key : {KEY_BACKSPACE, KEY_ESCAPE, KEY_UP, KEY_TAB, uint16_t(127), uint16_t(200)}) {
    EXPECT_EQ(terminal_key(t, key, &line), TERMINAL_UNCHANGED) << key;
  }
  EXPECT_EQ(terminal_prompt_line(t), "> _");
}

TEST(terminal_test, TheInputStopsAtTheLinesEnd) {
  terminal t = terminal_make(8, 4);  // "> " + 5 characters + the cursor
  std::string line;
  type(t, "abcde", &line);
  EXPECT_EQ(terminal_key(t, 'f', &line), TERMINAL_UNCHANGED);
  EXPECT_EQ(terminal_prompt_line(t), "> abcde_");
}

TEST(terminal_test, OldLinesScrollAwayAndLongLinesAreCut) {
  // Three rows leave two for output, so the third print pushes "one" out. Six columns cut "three
  // and more" after its sixth character, the space.
  terminal t = terminal_make(6, 3);
  terminal_print(t, "one");
  terminal_print(t, "two");
  terminal_print(t, "three and more");
  ASSERT_EQ(t.lines.size(), 2u);  // the third row is the prompt's
  EXPECT_EQ(t.lines[0], "two");
  EXPECT_EQ(t.lines[1], "three ");
}

struct command_case {
  const char* line;
  bool keeps_running;
  std::vector<std::string> printed;
};

TEST(console_commands_test, TheBuiltInCommands) {
  // Spaces before the command are skipped but those inside the argument stay, and names are
  // case-sensitive. A bare echo prints one empty line, while a blank line prints nothing.
  const command_case cases[] = {
      {"echo hello  world", true, {"hello  world"}},
      {"  echo x", true, {"x"}},
      {"echo", true, {""}},
      {"frobnicate now", true, {"unknown command: frobnicate"}},
      {"Echo x", true, {"unknown command: Echo"}},
      {"", true, {}},
      {"   ", true, {}},
      {"exit", false, {}},
  };
  for (const command_case& c : cases) {
    terminal t = terminal_make(60, 10);
    EXPECT_EQ(console_command_run(t, c.line), c.keeps_running) << c.line;
    EXPECT_EQ(std::vector<std::string>(t.lines.begin(), t.lines.end()), c.printed) << c.line;
  }
}

TEST(console_commands_test, HelpListsEveryCommandAndClearEmpties) {
  terminal t = terminal_make(60, 10);
  EXPECT_TRUE(console_command_run(t, "help"));
  ASSERT_EQ(t.lines.size(), 4u);
  for (const char* name : {"help", "clear", "echo", "exit"}) {
    bool listed = false;
    // rfind from position 0 can match only at the line's start, so a name mentioned later in
    // another command's help does not count.
    for (const std::string& line : t.lines) listed |= line.rfind(name, 0) == 0;
    EXPECT_TRUE(listed) << name;
  }
  EXPECT_TRUE(console_command_run(t, "clear"));
  EXPECT_TRUE(t.lines.empty());
}

}  // namespace
