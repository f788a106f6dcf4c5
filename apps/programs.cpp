// The list of the programs that come with Tessera: apps_register gives it to the hosted kernel,
// and the console's `programs` command prints it.
#include "apps/programs.h"

#include <string>

#include "host/programs.h"
#include "sdk/host_binding.h"

const app_program APP_PROGRAMS[] = {
    {"debug", "every kind of element, live figures", client_host_program<debug_main>},
    {"console", "this terminal", client_host_program<console_main>},
    {"gradient", "a window painted by its program", client_host_program<gradient_main>},
    {"hello", "the client guide's example program", client_host_program<hello_main>},
};
const size_t APP_PROGRAM_COUNT = sizeof APP_PROGRAMS / sizeof APP_PROGRAMS[0];

void apps_register() {
  for (const app_program& program : APP_PROGRAMS) {
    host_program_register(std::string(program.name).c_str(), program.run);
  }
}
