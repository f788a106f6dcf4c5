// The tessera program's own programs: each app's entry as a hosted task through the SDK binding.
#include "host/apps.h"

#include "apps/programs.h"
#include "hosted/programs.h"
#include "hosted/sdk_binding.h"

void apps_register() {
  host_program_register("debug", client_host_program<debug_main>);
  host_program_register("console", client_host_program<console_main>);
  host_program_register("gradient", client_host_program<gradient_main>);
}
