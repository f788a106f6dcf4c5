// TLS sessions and the relay to a plain socket: see tls.h.
#include "host/frontend/tls.h"

#include <gnutls/gnutls.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "hosted/files.h"
#include "hosted/quote.h"

// Loads a PEM certificate and key into GnuTLS credentials, runs the server's side of a handshake
// on a connected socket, and moves bytes between the encrypted session and plain memory or a plain
// descriptor. tls_accept gives each session a pointer to the credentials, not a copy, so the
// tls_server must outlive its sessions. A session ends in tls_end, which frees it but leaves the
// descriptor open. Both relay directions run in turn on the calling thread, so a side that stops
// taking bytes holds up the other direction too.
struct tls_server {
  gnutls_certificate_credentials_t credentials;
};

struct tls_session {
  gnutls_session_t session;
};

namespace {

constexpr size_t TLS_RELAY_CHUNK = 16384;  // one TLS record's worth of plain bytes

// Puts the file's role and quoted path before the bare reason host_file_read gives, so the caller
// can show `error` as it is.
bool read_pem(const std::string& path, const char* what, std::vector<uint8_t>& bytes,
              std::string& error) {
  std::string reason;
  if (host_file_read(path, TLS_FILE_BYTES_MAX, bytes, reason)) return true;
  error = std::string(what) + " " + host_quote(path, HOST_QUOTE_PATH_BYTES) + " " + reason;
  return false;
}

// The datum borrows the vector's memory: the vector must outlive it and not be resized meanwhile.
gnutls_datum_t datum_of(std::vector<uint8_t>& bytes) {
  return gnutls_datum_t{bytes.data(), unsigned(bytes.size())};
}

// A write may take only part: if 10000 of 16384 bytes go, the next round sends the other 6384.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t count = write(fd, data, size);
    if (count <= 0) return false;
    data += count;
    size -= size_t(count);
  }
  return true;
}

// Plain bytes to the client: false when `plain` ended or the client stopped taking them.
bool relay_out(tls_session* session, int plain) {
  char chunk[TLS_RELAY_CHUNK];
  ssize_t count = read(plain, chunk, sizeof chunk);
  return count > 0 && tls_write_all(session, chunk, size_t(count));
}

// The client's bytes to `plain`: false when either side ended.
bool relay_in(tls_session* session, int plain) {
  char chunk[TLS_RELAY_CHUNK];
  size_t count = tls_read(session, chunk, sizeof chunk);
  return count > 0 && write_all(plain, chunk, count);
}

}  // namespace

tls_server* tls_server_load(const std::string& cert_file, const std::string& key_file,
                            std::string& error) {
  std::vector<uint8_t> cert, key;
  // The key is not read once the certificate has failed, so `error` names the first file that went
  // wrong.
  if (!read_pem(cert_file, "certificate", cert, error) || !read_pem(key_file, "key", key, error)) {
    return nullptr;
  }
  auto* server = new tls_server{};
  gnutls_certificate_allocate_credentials(&server->credentials);
  gnutls_datum_t cert_datum = datum_of(cert), key_datum = datum_of(key);
  int result = gnutls_certificate_set_x509_key_mem(server->credentials, &cert_datum, &key_datum,
                                                   GNUTLS_X509_FMT_PEM);
  // GnuTLS errors are negative. A key that does not belong to the certificate also ends here,
  // which is why the message names both files.
  if (result < 0) {
    error = "certificate " + host_quote(cert_file, HOST_QUOTE_PATH_BYTES) + " and key " +
            host_quote(key_file, HOST_QUOTE_PATH_BYTES) +
            " cannot be used: " + gnutls_strerror(result);
    tls_server_free(server);
    return nullptr;
  }
  return server;
}

void tls_server_free(tls_server* server) {
  if (!server) return;
  gnutls_certificate_free_credentials(server->credentials);
  delete server;
}

tls_session* tls_accept(tls_server* server, int fd, unsigned timeout_ms) {
  auto* s = new tls_session{};
  gnutls_init(&s->session, GNUTLS_SERVER);
  gnutls_set_default_priority(s->session);
  gnutls_credentials_set(s->session, GNUTLS_CRD_CERTIFICATE, server->credentials);
  // The client is not asked for a certificate of its own.
  gnutls_certificate_server_set_request(s->session, GNUTLS_CERT_IGNORE);
  gnutls_transport_set_int(s->session, fd);
  gnutls_handshake_set_timeout(s->session, timeout_ms);
  int result;
  // Only a handshake cut short by a signal is resumed; running out of time is another negative
  // result and ends the loop.
  do {
    result = gnutls_handshake(s->session);
  } while (result == GNUTLS_E_INTERRUPTED);
  if (result < 0) {
    gnutls_deinit(s->session);
    delete s;
    return nullptr;
  }
  return s;
}

size_t tls_read(tls_session* session, char* data, size_t size) {
  ssize_t count;
  // A receive timeout, an error and an orderly end all come out as 0, so callers need just one
  // test.
  do {
    count = gnutls_record_recv(session->session, data, size);
  } while (count == GNUTLS_E_INTERRUPTED);
  return count > 0 ? size_t(count) : 0;
}

bool tls_write_all(tls_session* session, const char* data, size_t size) {
  while (size > 0) {
    ssize_t count = gnutls_record_send(session->session, data, size);
    // GnuTLS holds on to the interrupted record and expects the same call again, so `data` and
    // `size` must not move here.
    if (count == GNUTLS_E_INTERRUPTED) continue;
    if (count <= 0) return false;
    data += count;
    size -= size_t(count);
  }
  return true;
}

// Bytes GnuTLS holds already decrypted are passed on before waiting on the sockets again.
void tls_relay(tls_session* session, int plain) {
  int tcp = gnutls_transport_get_int(session->session);
  for (;;) {
    // poll sees only the socket. If an earlier tls_read took part of a record, the rest sits
    // inside GnuTLS, and poll could sleep although there are bytes to pass on.
    if (gnutls_record_check_pending(session->session) > 0) {
      if (!relay_in(session, plain)) return;
      continue;
    }
    pollfd ready[2] = {{tcp, POLLIN, 0}, {plain, POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event counts, not just POLLIN: after a hangup or error the read itself finds the end and
    // stops the relay.
    if (ready[1].revents != 0 && !relay_out(session, plain)) return;
    if (ready[0].revents != 0 && !relay_in(session, plain)) return;
  }
}

void tls_end(tls_session* session) {
  // Sends the closing alert without waiting for the client's, so a silent client cannot hold up
  // the end.
  gnutls_bye(session->session, GNUTLS_SHUT_WR);
  gnutls_deinit(session->session);
  delete session;
}
