// What the programs' use of the C++ library leaves to libstdc++'s binary, provided here instead:
// the allocator of char (declared an extern template by the library) and the assertion report.
#include <string>

#include "baremetal/serial.h"

template class std::allocator<char>;

namespace std {
[[noreturn]] void __glibcxx_assert_fail(const char* file, int line, const char* function,
                                        const char* condition) {
  log_line("%s:%u: %s: assertion '%s' failed", file, uint64_t(line), function, condition);
  abort();
}
}  // namespace std
