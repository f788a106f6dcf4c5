// The one global through which the core reaches its kernel.
#include "kernel/kernel_interface.h"

namespace tessera {

kernel_interface* kernel;

}  // namespace tessera
