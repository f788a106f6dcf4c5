// The tessera program's own programs: each app's entry as a hosted task through the SDK binding.
#include "host/apps.h"

#include <string>
#include <utility>

#include "apps/programs.h"
#include "hosted/programs.h"
#include "hosted/sdk_binding.h"

namespace {

// The kernel's exec starts a program through an entry without arguments: one per list row.
template <size_t I>
void app_run() {
  client_host_run(APP_PROGRAMS[I].entry);
}

template <size_t... I>
void apps_register_rows(std::index_sequence<I...>) {
  (host_program_register(std::string(APP_PROGRAMS[I].name).c_str(), app_run<I>), ...);
}

}  // namespace

void apps_register() {
  apps_register_rows(std::make_index_sequence<APP_PROGRAM_COUNT>());
}
