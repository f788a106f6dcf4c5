// The VNC front end's two listening sockets, both on the one address it was given: the VNC port,
// whose every connection goes straight to the VNC server (which greets it at once), and the
// browser page's port, which serves the page over HTTP (index.html and the noVNC library, from
// one folder) and hands noVNC's WebSocket to the VNC server. With TLS (tls.h) the page's port
// speaks only https and wss. Each connection lives on a thread of its own, so a silent or slow
// one holds up no other and never the main loop. Start reading at listener_start.
//
// Bounds, against clients that connect and then say nothing (or too little), and against a
// churn of such connections:
// - at most LISTENER_HANDSHAKES_PER_ADDRESS handshakes in progress from one address. A new
//   connection from an address at that limit takes the place of the address's oldest one that
//   has not spoken yet (a viewer that has not answered the greeting with its version, a page
//   connection that has sent no byte of its request), or is closed at once when every one has
//   spoken;
// - at most LISTENER_CONNECTION_LIMIT connections at once. When all are taken, a new one takes
//   the place of the oldest that has not spoken yet; a connection that has spoken is never
//   closed for a new one, which is then closed at once;
// - a handshake deadline: a connection that is not a working viewer, or whose page is not sent,
//   LISTENER_HANDSHAKE_SECONDS after it was accepted is closed;
// - no descriptor at or above FD_SETSIZE is kept (the VNC library waits on its sockets with
//   select), and failures of accept (out of descriptors) back off instead of spinning.
#pragma once

#include <cstdint>
#include <string>

#include "host/frontend/tls.h"

constexpr int LISTENER_CONNECTION_LIMIT = 32;
// A browser loading the page opens six connections at once, and more ahead of use; a viewer a
// single one.
constexpr int LISTENER_HANDSHAKES_PER_ADDRESS = 16;
constexpr int LISTENER_HANDSHAKE_SECONDS = 10;

struct listener_client {
  uint64_t number;      // for listener_spoken and listener_established
  std::string address;  // numeric
  bool websocket;       // noVNC's WebSocket from the page's port; else a viewer on the VNC port
};

// Serves one VNC connection on the connection's own thread and returns when it has ended. It
// gets a descriptor of its own for the connection (closing it is its business), below
// FD_SETSIZE. When the listener closes the connection (the handshake deadline, a newer
// connection, listener_stop) the socket is shut down under it, so that its reads end.
using listener_vnc_handler = void (*)(int fd, const listener_client& client);

struct listener_config {
  std::string address;  // numeric IPv4 or IPv6, or a host name that resolves locally
  uint16_t vnc_port;
  uint16_t http_port;
  std::string web_root;  // the browser page's folder
  listener_vnc_handler vnc;
  tls_server* tls = nullptr;  // the page's port speaks TLS with it; null: plain HTTP
};

// Listens on both ports. Returns false, with one line on stderr, when a socket cannot be had;
// there is one listener per process, so also while it runs already.
bool listener_start(const listener_config& config);
// The VNC server says that `connection` answered the greeting with its version: no newer
// connection takes its place from now on.
void listener_spoken(uint64_t connection);
// The VNC server says that `connection` finished its handshake (its ClientInit came): the
// handshake deadline no longer applies to it.
void listener_established(uint64_t connection);
// Closes the sockets and every connection, and waits for their threads to end.
void listener_stop();

// True when `address` (as listener_config takes it) is on this machine only: 127.0.0.0/8 or ::1.
bool listener_is_loopback(const std::string& address);
// The URL of the browser page on address:port ("http://127.0.0.1:5800/", IPv6 in brackets;
// https with TLS).
std::string listener_url(const std::string& address, uint16_t port, bool tls);
