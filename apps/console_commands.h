// The console's built-in commands: help, clear, echo, run, programs and exit.
#pragma once

#include <string_view>

#include "apps/terminal.h"

// Runs one typed line: the first word names the command, the rest (after one blank) is its
// argument. Prints "unknown command: NAME" for a name it does not know; an empty line does
// nothing. Returns false when the console is to end (exit).
bool console_command_run(terminal& t, std::string_view line);
