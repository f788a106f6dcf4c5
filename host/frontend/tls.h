// TLS on the browser page's port (https for the page, wss for its WebSocket), with GnuTLS: the
// server's certificate and key, a session per connection, and a relay that passes a session's
// bytes to and from a plain socket, so that the VNC server, which reads plain sockets, serves a
// WebSocket that came over TLS. Start reading at tls_server_load.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// A certificate chain or key file of more than this is no certificate or key.
constexpr size_t TLS_FILE_BYTES_MAX = size_t(1) << 20;

struct tls_server;
struct tls_session;

// Reads the certificate chain and key (PEM). Null with a one-line reason that names the file
// when either cannot be had.
tls_server* tls_server_load(const std::string& cert_file, const std::string& key_file,
                            std::string& error);
void tls_server_free(tls_server* server);

// The server's side of the TLS handshake on the connected socket `fd`, which must end within
// `timeout_ms`. Null when it fails. The socket stays the caller's.
tls_session* tls_accept(tls_server* server, int fd, unsigned timeout_ms);
// Some of what the client sent, decrypted: the byte count, or 0 when the connection ended or
// failed. Waits at most as long as the socket's receive timeout.
size_t tls_read(tls_session* session, char* data, size_t size);
bool tls_write_all(tls_session* session, const char* data, size_t size);
// Passes bytes both ways between the session and `plain` until either side ends or fails.
void tls_relay(tls_session* session, int plain);
// Says goodbye to the client when it still listens, and frees the session.
void tls_end(tls_session* session);
