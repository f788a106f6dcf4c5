// What the programs' use of the C and C++ libraries leaves to their binaries, provided here
// instead: the allocator of char (declared an extern template by the library), the assertion
// report and snprintf.
#include <cstdarg>
#include <cstddef>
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

// The programs' formatted text: the part of snprintf they use (%d, %u and %x with an optional l
// or ll, %s, %c and %%), cut at the buffer's end like the C library's.
namespace {

struct text_out {
  char* buffer;
  size_t capacity;
  size_t length = 0;
  void put(char c) {
    if (length + 1 < capacity) buffer[length] = c;
    length++;
  }
};

void put_unsigned(text_out& out, unsigned long long value, unsigned base) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  while (count > 0) out.put(digits[--count]);
}

void put_signed(text_out& out, long long value) {
  if (value < 0) out.put('-');
  put_unsigned(out, value < 0 ? 0ull - static_cast<unsigned long long>(value) : value, 10);
}

// One conversion after its '%' and length letters; `longs` is how many 'l' stood before it.
void put_conversion(text_out& out, char conversion, int longs, va_list& arguments) {
  auto next_unsigned = [&]() -> unsigned long long {
    return longs == 0 ? va_arg(arguments, unsigned) : va_arg(arguments, unsigned long long);
  };
  switch (conversion) {
    case 'd':
      put_signed(out, longs == 0 ? va_arg(arguments, int) : va_arg(arguments, long long));
      break;
    case 'u':
      put_unsigned(out, next_unsigned(), 10);
      break;
    case 'x':
      put_unsigned(out, next_unsigned(), 16);
      break;
    case 'c':
      out.put(char(va_arg(arguments, int)));
      break;
    case 's':
      for (const char* s = va_arg(arguments, const char*); *s; s++) out.put(*s);
      break;
    default:
      out.put(conversion);
  }
}

}  // namespace

extern "C" int vsnprintf(char* buffer, size_t capacity, const char* format, va_list given) {
  text_out out{buffer, capacity};
  va_list arguments;
  va_copy(arguments, given);
  for (const char* f = format; *f; f++) {
    if (*f != '%') {
      out.put(*f);
      continue;
    }
    int longs = 0;
    while (f[1] == 'l') f++, longs++;
    if (f[1] == '\0') break;
    put_conversion(out, *++f, longs, arguments);
  }
  va_end(arguments);
  if (capacity > 0) buffer[out.length < capacity ? out.length : capacity - 1] = '\0';
  return int(out.length);
}

extern "C" int snprintf(char* buffer, size_t capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(buffer, capacity, format, arguments);
  va_end(arguments);
  return length;
}
