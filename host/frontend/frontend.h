// Front ends: each takes the parsed command line, runs the core on the hosted kernel and returns
// the process's exit status. main.cpp picks one from its table by name.
#pragma once

#include "host/options.h"

int headless_run(const host_options& options);
