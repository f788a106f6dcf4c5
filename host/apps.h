// The programs the tessera program comes with (apps/), registered with the hosted kernel.
#pragma once

// Registers every program of APP_PROGRAMS (apps/programs.h) under its name, for the kernel's exec.
void apps_register();
