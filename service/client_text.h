// A client's interface text, copied into pages of the system's own before anything reads it: the
// client's memory may change at any moment (another thread of the client writes it), so the
// squeeze, the measuring and the compiling all read the copy.
#pragma once

#include <cstdint>

namespace tessera {

// The longest interface text taken, in bytes before its terminating zero byte. A longer text (or
// one without a zero byte within this many bytes) fails the create.
constexpr uint64_t CLIENT_TEXT_LENGTH_MAX = 65535;

struct client_text {
  uint8_t* bytes;  // the copy, zero-terminated; null for a window without text
  uint64_t pages;
};

// Copies the text at `address` (0: no text). False, with nothing allocated, when the text is too
// long or no pages could be had.
bool client_text_copy(uint64_t address, client_text* copy);
void client_text_release(client_text* copy);

}  // namespace tessera
