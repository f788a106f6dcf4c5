// A kernel with globals of its own that share the core's plain names: since the core keeps its
// names in namespace tessera, and no header brings them into the global scope (the SDK's binding
// header included), both compile and link into one program and stay apart.
#include "sdk/client_binding.h"
#include "tessera.h"

int kernel = 1;
int cursor = 2;
int screen_width = 3;
int input_handle() {
  return 4;
}

int main() {
  // Taking the core's objects makes the linker pull in the archive members that define them.
  tessera::kernel = nullptr;
  tessera::cursor = nullptr;
  tessera::screen_width = 640;
  void (*core_input)() = tessera::input_handle;
  bool apart = kernel == 1 && cursor == 2 && screen_width == 3 && input_handle() == 4 &&
               tessera::screen_width == 640 && core_input != nullptr;
  return apart ? 0 : 1;
}
