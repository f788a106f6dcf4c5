// The console's terminal and commands, without a window.
#include <gtest/gtest.h>

#include <string>

#include "apps/console_commands.h"
#include "apps/programs.h"
#include "apps/terminal.h"
#include "kernel/keys.h"

namespace {

// Feeds the text one key at a time and returns only the last key's result, so a refusal earlier in
// the text goes unseen; empty text gives TERMINAL_UNCHANGED. The line is passed on to every key,
// though only Enter is expected to fill it.
terminal_result type(terminal& t, const std::string& text, std::string* line) {
  terminal_result last = TERMINAL_UNCHANGED;
  for (char c : text) last = terminal_key(t, uint16_t(c), line);
  return last;
}

// Two backspaces cut "ecko" to "ec", and "ho" completes "echo". Enter hands the text over without
// prompt or cursor, empties the input and leaves the echoed row, which keeps the prompt but not
// the cursor.
TEST(TerminalTest, TypingEchoesAndBackspaceErases) {
  terminal t = terminal_make(20, 4);
  std::string line;
  EXPECT_EQ(type(t, "ecko", &line), TERMINAL_CHANGED);
  EXPECT_EQ(terminal_key(t, KEY_BACKSPACE, &line), TERMINAL_CHANGED);
  EXPECT_EQ(terminal_key(t, KEY_BACKSPACE, &line), TERMINAL_CHANGED);
  type(t, "ho", &line);
  EXPECT_EQ(terminal_prompt_line(t), "> echo_");
  EXPECT_EQ(terminal_key(t, KEY_ENTER, &line), TERMINAL_LINE);
  EXPECT_EQ(line, "echo");
  EXPECT_EQ(t.input, "");
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], "> echo");
}

// Nothing has been typed or entered yet, so backspace has nothing to erase and up has no history
// to walk; 127 and 200 lie outside printable ASCII.
TEST(TerminalTest, KeysWithoutACharacterChangeNothing) {
  terminal t = terminal_make(20, 4);
  std::string line;
  for (uint16_t key : {KEY_BACKSPACE, KEY_ESCAPE, KEY_UP, KEY_TAB, uint16_t(127), uint16_t(200)}) {
    EXPECT_EQ(terminal_key(t, key, &line), TERMINAL_UNCHANGED) << key;
  }
  EXPECT_EQ(terminal_prompt_line(t), "> _");
}

TEST(TerminalTest, TheInputStopsAtTheLinesEnd) {
  terminal t = terminal_make(8, 4);  // "> " + 5 characters + the cursor
  std::string line;
  type(t, "abcde", &line);
  EXPECT_EQ(terminal_key(t, 'f', &line), TERMINAL_UNCHANGED);
  EXPECT_EQ(terminal_prompt_line(t), "> abcde_");
}

TEST(TerminalTest, OldLinesScrollAwayAndLongLinesWrap) {
  terminal t = terminal_make(6, 4);
  terminal_print(t, "one");
  terminal_print(t, "two");
  EXPECT_EQ(std::vector<std::string>(t.lines.begin(), t.lines.end()),
            (std::vector<std::string>{"one", "two"}));
  // Fourteen characters at six per row make rows of 6, 6 and 2, which push out both earlier lines.
  terminal_print(t, "three and more");  // three rows; the fourth row is the prompt's
  EXPECT_EQ(std::vector<std::string>(t.lines.begin(), t.lines.end()),
            (std::vector<std::string>{"three ", "and mo", "re"}));
  // An empty print still takes a row, so "three " scrolls away and the count stays at three.
  terminal_print(t, "");
  EXPECT_EQ(t.lines.back(), "");
  EXPECT_EQ(t.lines.size(), 3u);
}

struct history_case {
  uint16_t key;
  terminal_result result;
  const char* prompt;
};

// "one", "two" and an empty line were entered; up and down walk the two lines, and past the
// newest the input is empty again. Lines brought back are cut to the input's room.
TEST(TerminalTest, UpAndDownWalkTheHistory) {
  terminal t = terminal_make(10, 4);  // "> " + 7 characters + the cursor
  std::string line;
  for (const char* entered : {"one", "two", ""}) {
    type(t, entered, &line);
    terminal_key(t, KEY_ENTER, &line);
  }
  // Unfinished input is not kept: the first up replaces "x", and walking back down past "two" ends
  // at an empty prompt.
  type(t, "x", &line);
  const history_case cases[] = {
      {KEY_UP, TERMINAL_CHANGED, "> two_"},   {KEY_UP, TERMINAL_CHANGED, "> one_"},
      {KEY_UP, TERMINAL_UNCHANGED, "> one_"}, {KEY_DOWN, TERMINAL_CHANGED, "> two_"},
      {KEY_DOWN, TERMINAL_CHANGED, "> _"},    {KEY_DOWN, TERMINAL_UNCHANGED, "> _"},
      {KEY_UP, TERMINAL_CHANGED, "> two_"},   {'s', TERMINAL_CHANGED, "> twos_"},
      {KEY_ENTER, TERMINAL_LINE, "> _"},      {KEY_UP, TERMINAL_CHANGED, "> twos_"},
  };
  // The steps share one terminal, so their order matters: Enter stores the edited "twos" as the
  // newest entry, which the next up then finds.
  for (const history_case& c : cases) {
    EXPECT_EQ(terminal_key(t, c.key, &line), c.result) << c.prompt;
    EXPECT_EQ(terminal_prompt_line(t), c.prompt);
  }
  EXPECT_EQ(line, "twos");
  // The recalled "twos" is still in the input, so the first pass enters "twosabc"; the other 39
  // are cut to "abcdefg" before their number is reached.
  for (int i = 0; i < 40; i++) {
    type(t, "abcdefghijk" + std::to_string(i), &line);
    terminal_key(t, KEY_ENTER, &line);
  }
  EXPECT_EQ(t.history.size(), TERMINAL_HISTORY_MAX);
  terminal_key(t, KEY_UP, &line);
  EXPECT_EQ(terminal_prompt_line(t), "> abcdefg_");
}

// The printed rows are the terminal's whole content after the command, so an empty list means no
// output, while {""} means one blank row.
struct command_case {
  const char* line;
  bool keeps_running;
  std::vector<std::string> printed;
};

TEST(ConsoleCommandsTest, TheBuiltInCommands) {
  const command_case cases[] = {
      {"echo hello  world", true, {"hello  world"}},
      {"  echo x", true, {"x"}},
      {"echo", true, {""}},
      {"frobnicate now", true, {"unknown command: frobnicate"}},
      {"Echo x", true, {"unknown command: Echo"}},
      {"", true, {}},
      {"   ", true, {}},
      {"exit", false, {}},
      // without a kernel nothing can be started: a program that exists finds no task free
      {"run gradient", true, {"gradient was not started: no task is free"}},
      {"run gradiant", true, {"no program named gradiant"}},
      {"run", true, {"run needs a program name; programs lists them"}},
  };
  for (const command_case& c : cases) {
    // A new terminal per case keeps rows from mixing, and 60 columns hold the longest message, 45
    // characters, unwrapped.
    terminal t = terminal_make(60, 10);
    EXPECT_EQ(console_command_run(t, c.line), c.keeps_running) << c.line;
    EXPECT_EQ(std::vector<std::string>(t.lines.begin(), t.lines.end()), c.printed) << c.line;
  }
}

TEST(ConsoleCommandsTest, HelpListsEveryCommandAndClearEmpties) {
  terminal t = terminal_make(60, 10);
  EXPECT_TRUE(console_command_run(t, "help"));
  ASSERT_EQ(t.lines.size(), 6u);
  for (const char* name : {"help", "clear", "echo", "run", "programs", "exit"}) {
    bool listed = false;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // row begins with the name.
    for (const std::string& line : t.lines) listed |= line.rfind(name, 0) == 0;
    EXPECT_TRUE(listed) << name;
  }
  EXPECT_TRUE(console_command_run(t, "clear"));
  EXPECT_TRUE(t.lines.empty());
}

TEST(ConsoleCommandsTest, ProgramsListsWhatRunCanStart) {
  terminal t = terminal_make(60, 10);
  EXPECT_TRUE(console_command_run(t, "programs"));
  // Ten rows leave nine above the prompt; a longer program table would scroll its first rows away
  // and break the match by index below.
  ASSERT_EQ(t.lines.size(), APP_PROGRAM_COUNT);
  for (size_t i = 0; i < APP_PROGRAM_COUNT; i++) {
    // The added space keeps a name from matching a longer one that begins with it.
    EXPECT_EQ(t.lines[i].rfind(std::string(APP_PROGRAMS[i].name) + " ", 0), 0u) << t.lines[i];
  }
  EXPECT_EQ(t.lines[2].rfind("gradient ", 0), 0u);
}

}  // namespace
