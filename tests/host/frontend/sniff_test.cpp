// The first bytes of a connection, sorted: page requests, WebSockets, refusals and waits.
#include "host/frontend/sniff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every row goes to sniff_bytes as the whole of what has arrived so far, with no state kept
// between rows. A page or WebSocket result counts its request through the blank line that ends it,
// while wait and refuse report 0 bytes.
TEST(Sniff, FirstBytesDecideWhatAConnectionIs) {
  const std::string page = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string websocket = "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n";
  // Header names and values match in either case, and extra spaces after the colon are skipped.
  const std::string mixed_case = "GET / HTTP/1.1\r\nupgrade:  WebSocket\r\n\r\n";
  // The text sits in the request line here, so a search of the whole request would wrongly take
  // this page for a WebSocket.
  const std::string in_the_path = "GET /upgrade:websocket HTTP/1.1\r\n\r\n";
  // The name must match from the start of its line, since this one merely ends in Upgrade.
  const std::string other_header = "GET / HTTP/1.1\r\nX-Upgrade: websocket\r\n\r\n";
  const struct {
    std::string bytes;
    sniff_kind kind;
    size_t request_bytes;
  } cases[] = {
      {"", sniff_kind::wait, 0},
      {"G", sniff_kind::wait, 0},
      {"GET ", sniff_kind::wait, 0},
      {"GET / HTTP/1.1\r\nHost: x\r\n", sniff_kind::wait, 0},
      {page, sniff_kind::page, page.size()},
      {page + "GET /next", sniff_kind::page, page.size()},  // a second request waits its turn
      {websocket, sniff_kind::vnc, websocket.size()},
      {mixed_case, sniff_kind::vnc, mixed_case.size()},
      {in_the_path, sniff_kind::page, in_the_path.size()},
      {other_header, sniff_kind::page, other_header.size()},
      {"RFB 003.008\n", sniff_kind::refuse, 0},  // a viewer speaks only after the greeting
      {"POST / HTTP/1.1\r\n\r\n", sniff_kind::refuse, 0},
      {"get / HTTP/1.1\r\n\r\n", sniff_kind::refuse, 0},
      {"GET /" + std::string(SNIFF_REQUEST_LIMIT, 'a'), sniff_kind::refuse, 0},
      {"GET /" + std::string(SNIFF_REQUEST_LIMIT - 9, 'a') + "\r\n\r\n", sniff_kind::page,
       SNIFF_REQUEST_LIMIT},
  };
  // The last two rows pin the limit: 5 bytes of "GET /", LIMIT - 9 letters and 4 bytes of line
  // ends make exactly SNIFF_REQUEST_LIMIT, which is accepted. Five bytes over it with no blank
  // line is refused rather than left waiting.
  for (const auto& c : cases) {
    sniff_result r = sniff_bytes(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(int(r.kind), int(c.kind)) << c.bytes.substr(0, 60);
    EXPECT_EQ(r.request_bytes, c.request_bytes) << c.bytes.substr(0, 60);
  }
}

}  // namespace
