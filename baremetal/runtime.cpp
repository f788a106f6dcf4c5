// The little of the C and C++ runtime that the core and the programs need on bare metal: the four
// memory functions, strlen, operator new and delete on the calling task's heap, and the entries
// the compiler calls for things this kernel does not support. There is no unwinder: a throw (a
// program's client_exit, or a library error such as a string too long) ends the calling task,
// and its heap goes back whole. Compiled with -fno-tree-loop-distribute-patterns, so the loops
// below stay loops instead of becoming calls to themselves.
#include <cstddef>
#include <cstdint>
#include <new>

#include "baremetal/serial.h"
#include "baremetal/tasks.h"

namespace {

[[noreturn]] void task_fail(const char* why) {
  log_line("task %u: %s", task_id_current(), why);
  if (task_is_program()) task_exit();
  log_line("halted");
  for (;;) asm volatile("cli; hlt");
}

void* allocate(size_t bytes) {
  void* block = heap_alloc(task_heap_current(), bytes);
  if (!block) task_fail("out of memory");
  return block;
}

}  // namespace

extern "C" {

// String instructions: short to write, and quick under QEMU's emulation as on hardware.
void* memcpy(void* target, const void* source, size_t bytes) {
  void* t = target;
  asm volatile("rep movsb" : "+D"(t), "+S"(source), "+c"(bytes) : : "memory");
  return target;
}

void* memmove(void* target, const void* source, size_t bytes) {
  auto* t = static_cast<uint8_t*>(target);
  const auto* s = static_cast<const uint8_t*>(source);
  if (t <= s || t >= s + bytes) return memcpy(target, source, bytes);
  for (size_t i = bytes; i > 0; i--) t[i - 1] = s[i - 1];
  return target;
}

void* memset(void* target, int value, size_t bytes) {
  void* t = target;
  asm volatile("rep stosb" : "+D"(t), "+c"(bytes) : "a"(value) : "memory");
  return target;
}

int memcmp(const void* a, const void* b, size_t bytes) {
  const auto *x = static_cast<const uint8_t*>(a), *y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < bytes; i++) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

int strncmp(const char* a, const char* b, size_t bytes) {
  for (size_t i = 0; i < bytes; i++) {
    if (a[i] != b[i]) return uint8_t(a[i]) < uint8_t(b[i]) ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

void* memchr(const void* memory, int value, size_t bytes) {
  const auto* m = static_cast<const uint8_t*>(memory);
  for (size_t i = 0; i < bytes; i++) {
    if (m[i] == uint8_t(value)) return const_cast<uint8_t*>(m + i);
  }
  return nullptr;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length]) length++;
  return length;
}

// The library's assertions (the programs are built with them on) print, then abort.
int printf(const char* format, ...) {
  log_line("%s", format);
  return 0;
}
[[noreturn]] void abort() {
  task_fail("aborted");
}

// Exceptions: no unwinder, so the first throw ends the task.
void* __cxa_allocate_exception(size_t) {
  task_fail("threw an exception; the task ends");
}
[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) {
  task_fail("threw an exception; the task ends");
}
void* __cxa_begin_catch(void*) {
  task_fail("caught an exception");
}
void __cxa_end_catch() {}
[[noreturn]] void __cxa_rethrow() {
  task_fail("threw an exception; the task ends");
}
[[noreturn]] void _Unwind_Resume(void*) {
  task_fail("unwinding");
}
int __gxx_personality_v0() {
  return 0;
}
int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;  // the kernel never exits: static destructors never run
}
void* __dso_handle;

}  // extern "C"

// The type information of a thrown class points at this table; nothing reads it without RTTI.
namespace __cxxabiv1 {
struct __class_type_info {
  virtual void unused();
};
void __class_type_info::unused() {}
}  // namespace __cxxabiv1

namespace std {
[[noreturn]] void __throw_length_error(const char*) {
  task_fail("string or container too long");
}
[[noreturn]] void __throw_logic_error(const char*) {
  task_fail("logic error");
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  task_fail("index out of range");
}
[[noreturn]] void __throw_bad_alloc() {
  task_fail("out of memory");
}
[[noreturn]] void __throw_bad_array_new_length() {
  task_fail("bad array length");
}
}  // namespace std

void* operator new(size_t bytes) {
  return allocate(bytes);
}
void* operator new[](size_t bytes) {
  return allocate(bytes);
}
void operator delete(void* block) noexcept {
  heap_free(task_heap_current(), block);
}
void operator delete[](void* block) noexcept {
  heap_free(task_heap_current(), block);
}
void operator delete(void* block, size_t) noexcept {
  heap_free(task_heap_current(), block);
}
void operator delete[](void* block, size_t) noexcept {
  heap_free(task_heap_current(), block);
}
