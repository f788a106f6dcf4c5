// What a connection to the browser page's port asks for, told from the bytes it sends first: a
// page, or noVNC's WebSocket. Pure and bounded, so the listener's threads and a fuzz target
// share it. Start at sniff_bytes.
#pragma once

#include <cstddef>

// Longer requests are not page requests: a browser's fit in a few hundred bytes.
constexpr size_t SNIFF_REQUEST_LIMIT = 8192;

enum class sniff_kind {
  wait,    // not enough yet: a prefix of "GET " or a request without its empty line
  page,    // a GET request without "Upgrade: websocket": the browser page
  vnc,     // a GET request upgrading to a WebSocket: noVNC, for the VNC server
  refuse,  // anything else: VNC viewers belong on the VNC port
};

struct sniff_result {
  sniff_kind kind;
  size_t request_bytes;  // page and vnc: the request up to and with its empty line
};

// Looks at the first `size` bytes a client sent. Silence is the caller's to time: the listener
// waits for a request until the handshake deadline.
sniff_result sniff_bytes(const char* data, size_t size);
