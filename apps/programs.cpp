#include "apps/programs.h"

#include "host/programs.h"
#include "sdk/host_binding.h"

void apps_register() {
  host_program_register("debug", client_host_program<debug_main>);
  host_program_register("console", client_host_program<console_main>);
  host_program_register("gradient", client_host_program<gradient_main>);
  host_program_register("hello", client_host_program<hello_main>);
}
