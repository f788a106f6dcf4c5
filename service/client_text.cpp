// Copying a client's interface text. Each client byte is read once per pass with an atomic load,
// so a client thread writing the text meanwhile changes what is copied, never how much.
#include "service/client_text.h"

#include "kernel/kernel_interface.h"

namespace tessera {

namespace {

uint8_t client_byte(const uint8_t* text, uint64_t i) {
  return __atomic_load_n(text + i, __ATOMIC_RELAXED);
}

// The text's length, or CLIENT_TEXT_LENGTH_MAX + 1 when no zero byte comes within the maximum.
uint64_t client_text_length(const uint8_t* text) {
  uint64_t n = 0;
  while (n <= CLIENT_TEXT_LENGTH_MAX && client_byte(text, n) != 0) n++;
  return n;
}

}  // namespace

// The copy ends with a zero byte of its own after the length measured first: a zero byte that
// the client writes meanwhile only shortens the text.
bool client_text_copy(uint64_t address, client_text* copy) {
  *copy = client_text{nullptr, 0};
  if (address == 0) return true;
  const auto* text = reinterpret_cast<const uint8_t*>(address);
  uint64_t length = client_text_length(text);
  if (length > CLIENT_TEXT_LENGTH_MAX) return false;
  uint64_t pages = pages_for_bytes(length + 1);
  auto* bytes = static_cast<uint8_t*>(kernel->memory_alloc_page(pages));
  if (!bytes) return false;
  for (uint64_t i = 0; i < length; i++) bytes[i] = client_byte(text, i);
  bytes[length] = 0;
  *copy = client_text{bytes, pages};
  return true;
}

void client_text_release(client_text* copy) {
  if (copy->bytes) kernel->memory_release_page(copy->bytes, copy->pages);
  *copy = client_text{nullptr, 0};
}

}  // namespace tessera
