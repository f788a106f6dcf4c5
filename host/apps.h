// The programs the tessera program comes with (apps/), registered with the hosted kernel.
#pragma once

// Registers "debug", "console" and "gradient" under their names, for the kernel's exec.
void apps_register();
