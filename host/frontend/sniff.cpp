// The first bytes of a connection, sorted: see sniff.h.
#include "host/frontend/sniff.h"

#include <cctype>
#include <string_view>

namespace {

// Sorts a connection by its first bytes: refuse it, wait for more, or take it as a page request or
// a WebSocket upgrade. No state is kept between calls, so after a wait the next call needs the
// bytes from the start again, not just the new ones. Headers are searched only once their closing
// blank line is in.
constexpr std::string_view GET = "GET ";
constexpr std::string_view END_OF_HEADERS = "\r\n\r\n";
constexpr std::string_view UPGRADE = "upgrade:";
constexpr std::string_view WEBSOCKET = "websocket";

// Only `a` is lowered, so `b` must already be lower case.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// True when `text` holds `word` (lower case) in any mix of cases.
bool holds_word(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); i++) {
    if (same_letters(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

// A header line "Upgrade: ..." naming websocket, in the headers after the request line.
bool upgrades_to_websocket(std::string_view headers) {
  size_t start = headers.find("\r\n");
  while (start != std::string_view::npos) {
    std::string_view line = headers.substr(start + 2);
    size_t end = line.find("\r\n");
    line = line.substr(0, end);
    if (line.size() >= UPGRADE.size() && same_letters(line.substr(0, UPGRADE.size()), UPGRADE) &&
        holds_word(line.substr(UPGRADE.size()), WEBSOCKET)) {
      return true;
    }
    // This line's closing break opens the next one: from 14, a 7-character line gives 14 + 2 + 7 =
    // 23.
    start = end == std::string_view::npos ? end : start + 2 + end;
  }
  return false;
}

}  // namespace

sniff_result sniff_bytes(const char* data, size_t size) {
  std::string_view seen(data, size < SNIFF_REQUEST_LIMIT ? size : SNIFF_REQUEST_LIMIT);
  size_t prefix = seen.size() < GET.size() ? seen.size() : GET.size();
  // A partial "GE" passes, as does empty input; "PO" is refused without waiting for more.
  if (seen.substr(0, prefix) != GET.substr(0, prefix)) return {sniff_kind::refuse, 0};
  size_t end = seen.find(END_OF_HEADERS);
  if (end == std::string_view::npos) {
    return {size >= SNIFF_REQUEST_LIMIT ? sniff_kind::refuse : sniff_kind::wait, 0};
  }
  size_t bytes = end + END_OF_HEADERS.size();
  bool websocket = upgrades_to_websocket(seen.substr(0, end));
  return {websocket ? sniff_kind::vnc : sniff_kind::page, bytes};
}
