// The one global through which the core reaches its kernel.
#include "kernel/kernel_interface.h"

kernel_interface* kernel;
