// The VNC front end's own reading of what a client sends first (sniff_bytes: page request,
// WebSocket or refusal) and of a page request (web_files_answer, on a folder that does not
// exist, so only its parsing is explored). The input ends at a guard page, so a read past the
// bytes received faults; each decision is checked against what it promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support.h"
#include "host/frontend/sniff.h"
#include "host/frontend/web_files.h"

namespace {

constexpr const char* MISSING_ROOT = "/nonexistent/tessera-fuzz-web-root";

bool decided(const sniff_result& r) {
  return r.kind == sniff_kind::page || r.kind == sniff_kind::vnc;
}

// A request is whole: it starts with "GET ", ends with its empty line and lies within the bytes
// seen; reading just those bytes again gives the same decision.
void check_request(const uint8_t* data, size_t size, const sniff_result& r) {
  if (r.request_bytes < 8 || r.request_bytes > size || r.request_bytes > SNIFF_REQUEST_LIMIT) {
    abort();
  }
  const char* text = reinterpret_cast<const char*>(data);
  if (std::memcmp(text, "GET ", 4) != 0 || std::memcmp(text + r.request_bytes - 4, "\r\n\r\n", 4)) {
    abort();
  }
  guarded_buffer request = guarded_copy(data, r.request_bytes);
  sniff_result again = sniff_bytes(reinterpret_cast<const char*>(request.data), request.size);
  guarded_free(request);
  if (again.kind != r.kind || again.request_bytes != r.request_bytes) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  guarded_buffer bytes = guarded_copy(data, size);
  sniff_result r = sniff_bytes(reinterpret_cast<const char*>(bytes.data), size);
  if (decided(r)) check_request(bytes.data, size, r);
  if (!decided(r) && r.request_bytes != 0) abort();
  if (r.kind == sniff_kind::wait && size >= SNIFF_REQUEST_LIMIT) abort();  // waits are bounded
  if (r.kind == sniff_kind::page) {
    std::string request(reinterpret_cast<const char*>(bytes.data), r.request_bytes);
    std::string answer = web_files_answer(MISSING_ROOT, request);
    if (answer.rfind("HTTP/1.0 ", 0) != 0 || answer.find("\r\n\r\n") == std::string::npos) abort();
  }
  guarded_free(bytes);
  return 0;
}
