// Showing outside words in error messages: see quote.h.
#include "hosted/quote.h"

// Walks the word byte by byte; limit counts input bytes, so escapes can make the result four times
// as long.
std::string host_quote(const std::string& word, size_t limit) {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::string shown;
  for (size_t i = 0; i < word.size() && i < limit; i++) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      shown += char(c);
    } else {
      // As c is unsigned, both indexes stay within 0 to 15: byte 0x1B picks '1' and 'B'.
      shown += {'\\', 'x', HEX[c >> 4], HEX[c & 15]};
    }
  }
  return word.size() > limit ? shown + "..." : shown;
}
