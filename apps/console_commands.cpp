#include "apps/console_commands.h"

#include <string>

namespace {

struct console_command {
  std::string_view name;
  std::string_view help;
  bool (*run)(terminal& t, std::string_view argument);
};

bool command_help(terminal& t, std::string_view argument);

bool command_clear(terminal& t, std::string_view) {
  terminal_clear(t);
  return true;
}

bool command_echo(terminal& t, std::string_view argument) {
  terminal_print(t, argument);
  return true;
}

bool command_exit(terminal&, std::string_view) {
  return false;
}

constexpr console_command console_commands[] = {
    {"help", "help        list the commands", command_help},
    {"clear", "clear       empty the screen", command_clear},
    {"echo", "echo TEXT   print TEXT", command_echo},
    {"exit", "exit        close the console", command_exit},
};

bool command_help(terminal& t, std::string_view) {
  for (const console_command& command : console_commands) terminal_print(t, command.help);
  return true;
}

}  // namespace

bool console_command_run(terminal& t, std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return true;
  line.remove_prefix(start);
  size_t end = line.find(' ');
  std::string_view name = line.substr(0, end);
  std::string_view argument = end == std::string_view::npos ? "" : line.substr(end + 1);
  for (const console_command& command : console_commands) {
    if (command.name == name) return command.run(t, argument);
  }
  terminal_print(t, "unknown command: " + std::string(name));
  return true;
}
