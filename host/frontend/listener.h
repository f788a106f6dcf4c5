// The VNC front end's one listening socket, on exactly the address and port it was given. A
// browser asking for a page gets it over HTTP (index.html and the noVNC library, from one
// folder); every other connection, a VNC viewer or noVNC's WebSocket, goes to the VNC server.
// Connections are told apart on threads of the listener, by what a client sends first: a page
// request is a GET without "Upgrade: websocket", and a VNC viewer sends nothing until the server
// greets it (so a viewer's connection is handed on after a second of silence). Start reading at
// listener_start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Listens on address:port (numeric IPv4 or IPv6, or a host name that resolves locally) and
// serves web_root. Returns false, with one line on stderr, when the socket cannot be had; there
// is one listener per process, so also while it runs already.
bool listener_start(const std::string& address, uint16_t port, const std::string& web_root);
// Connections meant for the VNC server since the last call; the caller owns them from now on.
std::vector<int> listener_take_vnc();
// Stops the threads (waiting for the connections they are looking at, a few seconds at most)
// and closes the socket and every connection not taken.
void listener_stop();

// The URL of the browser page on address:port ("http://127.0.0.1:5900/", IPv6 in brackets).
std::string listener_url(const std::string& address, uint16_t port);
