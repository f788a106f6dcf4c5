// The VNC front end's one listening socket, on exactly the address and port it was given. A
// browser asking for a page gets it over HTTP (index.html and the noVNC library, from one
// folder); every other connection, a VNC viewer or noVNC's WebSocket, goes to the VNC server.
// Each connection lives on a thread of its own, so a silent or slow one holds up no other and
// never the main loop. Connections are told apart by what a client sends first (sniff.h); a VNC
// viewer sends nothing until the server greets it, so a viewer is handed on after a second of
// silence. Start reading at listener_start.
//
// Bounds, against clients that connect and then say nothing (or too little):
// - at most LISTENER_CONNECTION_LIMIT connections at once. When all are taken, a new one takes
//   the place of the oldest that has not finished its handshake (which is closed at once); when
//   every one is a viewer that finished it, the new one is closed at once;
// - a handshake deadline: a connection that is not a working viewer, or whose page is not sent,
//   LISTENER_HANDSHAKE_SECONDS after it was accepted is closed;
// - no descriptor at or above FD_SETSIZE is kept (the VNC library waits on its sockets with
//   select), and failures of accept (out of descriptors) back off instead of spinning.
#pragma once

#include <cstdint>
#include <string>

constexpr int LISTENER_CONNECTION_LIMIT = 32;
constexpr int LISTENER_HANDSHAKE_SECONDS = 10;

// Serves one VNC connection on the connection's own thread and returns when it has ended. It
// gets a descriptor of its own for the connection (closing it is its business) and the
// connection's number, for listener_established. When the listener closes the connection (the
// handshake deadline, a newer connection, listener_stop) the socket is shut down under it, so
// that its reads end.
using listener_vnc_handler = void (*)(int fd, uint64_t connection);

// Listens on address:port (numeric IPv4 or IPv6, or a host name that resolves locally), serves
// web_root and hands VNC connections to `vnc`. Returns false, with one line on stderr, when the
// socket cannot be had; there is one listener per process, so also while it runs already.
bool listener_start(const std::string& address, uint16_t port, const std::string& web_root,
                    listener_vnc_handler vnc);
// The VNC server says that `connection` finished its handshake: from now on the handshake
// deadline no longer applies to it and no newer connection takes its place.
void listener_established(uint64_t connection);
// Closes the socket and every connection, and waits for their threads to end.
void listener_stop();

// The URL of the browser page on address:port ("http://127.0.0.1:5900/", IPv6 in brackets).
std::string listener_url(const std::string& address, uint16_t port);
