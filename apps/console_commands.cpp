// The console's built-in commands: a table of names, help lines and what each does.
#include "apps/console_commands.h"

#include <algorithm>
#include <string>

#include "apps/programs.h"
#include "sdk/tessera_client.h"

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

// What `run` can start: the programs that come with Tessera.
bool command_programs(terminal& t, std::string_view) {
  for (size_t i = 0; i < APP_PROGRAM_COUNT; i++) {
    const app_program& program = APP_PROGRAMS[i];
    std::string name(program.name);
    name.resize(std::max<size_t>(name.size() + 1, 12), ' ');
    terminal_print(t, name + std::string(program.about));
  }
  return true;
}

bool program_known(std::string_view name) {
  for (size_t i = 0; i < APP_PROGRAM_COUNT; i++)
    if (APP_PROGRAMS[i].name == name) return true;
  return false;
}

// The kernel's exec answers 0 both for a name it does not know and for a program it has no task
// for (a full task table): the name tells the two apart.
bool command_run(terminal& t, std::string_view argument) {
  std::string name(argument.substr(0, argument.find(' ')));
  if (name.empty()) {
    terminal_print(t, "run needs a program name; programs lists them");
  } else if (client_exec(name.c_str()) == 0) {
    terminal_print(t, program_known(name) ? name + " was not started: no task is free"
                                          : "no program named " + name);
  } else {
    terminal_print(t, "started " + name);
  }
  return true;
}

constexpr console_command console_commands[] = {
    {"help", "help        list the commands", command_help},
    {"clear", "clear       empty the screen", command_clear},
    {"echo", "echo TEXT   print TEXT", command_echo},
    {"run", "run NAME    start the program NAME", command_run},
    {"programs", "programs    list what run can start", command_programs},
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
