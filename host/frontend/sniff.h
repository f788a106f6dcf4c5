// What a connection to the VNC front end's one port is, told from the bytes it sends before the
// server says anything: a browser's page request, noVNC's WebSocket, or (silence) a VNC viewer.
// Pure and bounded, so the listener's threads and a fuzz target share it. Start at sniff_bytes.
#pragma once

#include <cstddef>

// Longer requests are not page requests: a browser's fit in a few hundred bytes.
constexpr size_t SNIFF_REQUEST_LIMIT = 8192;

enum class sniff_kind {
  wait,    // not enough yet: a prefix of "GET " or a request without its empty line
  page,    // a GET request without "Upgrade: websocket": the browser page
  vnc,     // a GET request upgrading to a WebSocket: noVNC, for the VNC server
  refuse,  // anything else: a VNC viewer speaks only after the server's greeting
};

struct sniff_result {
  sniff_kind kind;
  size_t request_bytes;  // page and vnc: the request up to and with its empty line
};

// Looks at the first `size` bytes a client sent. Silence is the caller's to time: a connection
// that sent nothing for a while is a VNC viewer waiting to be greeted.
sniff_result sniff_bytes(const char* data, size_t size);
