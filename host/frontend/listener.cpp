// The VNC port and the browser page's port: see listener.h. Start reading at listener_start;
// the accept thread is accept_loop, each connection's thread is serve.
#include "host/frontend/listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/frontend/sniff.h"
#include "host/frontend/web_files.h"
#include "hosted/quote.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Browsers open connections ahead of use and may send their request on one seconds later, up
// to the handshake deadline; once a request has begun it must be whole soon.
constexpr int FIRST_BYTES_WAIT_MS = LISTENER_HANDSHAKE_SECONDS * 1000;
constexpr auto REQUEST_WAIT = std::chrono::seconds(2);  // a request must be whole by then
constexpr int REQUEST_POLL_MS = 10;                     // how often a partial request is looked at
constexpr int STOP_CHECK_MS = 100;  // how often the accept thread looks at deadlines and `stopping`
constexpr timeval SEND_TIMEOUT = {2, 0};  // a stalled browser is given up on
// A WebSocket over TLS is a viewer: it may stall as long as the VNC server lets its clients.
constexpr timeval RELAY_SEND_TIMEOUT = {5, 0};
// Out of descriptors, accept fails until a connection ends: it is tried again after a pause
// that doubles up to a second, instead of at once.
constexpr int ACCEPT_BACKOFF_FIRST_MS = 10;
constexpr int ACCEPT_BACKOFF_MAX_MS = 1000;
// Connections being closed keep their thread (and place) until their reads have ended, which
// takes moments; they never number more than the connections that count.
constexpr size_t CONNECTIONS_MAX = 2 * LISTENER_CONNECTION_LIMIT;
constexpr int LISTEN_BACKLOG = 64;  // connections the system holds until the accept thread runs

enum class port_kind { vnc, http };

struct connection {
  uint64_t number;
  int fd;
  std::string address;
  clock_type::time_point accepted;
  bool spoken;       // answered the greeting with its version, or sent its page request
  bool established;  // a viewer that finished its handshake
  bool closing;      // shut down by the listener; its thread is ending
};

listener_config config;
int listen_sockets[2] = {-1, -1};  // by port_kind
std::thread worker;
std::atomic<bool> stopping{false};
std::mutex connections_mutex;
std::condition_variable connections_done;
std::vector<connection> connections;  // guarded by connections_mutex, oldest first
uint64_t next_number = 1;             // guarded by connections_mutex

// Shuts the socket down under its thread, whose reads and writes then end. The descriptor stays
// open until the thread closes it, so its number cannot be reused meanwhile. Called with
// connections_mutex held.
void close_connection(connection& c) {
  if (c.closing) return;
  shutdown(c.fd, SHUT_RDWR);
  c.closing = true;
}

void mark(uint64_t number, bool connection::*flag) {
  std::lock_guard<std::mutex> lock(connections_mutex);
  for (connection& c : connections) {
    if (c.number == number) c.*flag = true;
  }
}

// The page's port, one request: read whole from a plain socket (peeked, so that the VNC server
// later reads the whole of a WebSocket's request itself) or from a TLS session (taken).
struct http_stream {
  int fd;
  tls_session* tls;
  std::string taken;  // TLS only: what was read so far
};

// Up to SNIFF_REQUEST_LIMIT bytes of what the client sent; 0 or less when it ended. A plain
// socket is peeked without waiting; a TLS session is read a record at a time (waiting at most
// the socket's receive timeout), and what it gave is kept.
ssize_t look(http_stream* stream, char* buffer) {
  if (!stream->tls) return recv(stream->fd, buffer, SNIFF_REQUEST_LIMIT, MSG_PEEK | MSG_DONTWAIT);
  char chunk[SNIFF_REQUEST_LIMIT];
  size_t count = tls_read(stream->tls, chunk, SNIFF_REQUEST_LIMIT - stream->taken.size());
  if (count == 0) return 0;
  stream->taken.append(chunk, count);
  std::memcpy(buffer, stream->taken.data(), stream->taken.size());
  return ssize_t(stream->taken.size());
}

// Waits for a request to be whole. A connection that ends, sends anything but a GET request or
// takes too long is refused.
sniff_result read_request(http_stream* stream) {
  pollfd ready{stream->fd, POLLIN, 0};
  if (!stream->tls && poll(&ready, 1, FIRST_BYTES_WAIT_MS) <= 0) return {sniff_kind::refuse, 0};
  auto start = clock_type::now();
  char buffer[SNIFF_REQUEST_LIMIT];
  for (;;) {
    ssize_t count = look(stream, buffer);
    if (count <= 0) return {sniff_kind::refuse, 0};
    sniff_result result = sniff_bytes(buffer, size_t(count));
    if (result.kind != sniff_kind::wait) return result;
    if (clock_type::now() - start > REQUEST_WAIT) return {sniff_kind::refuse, 0};
    // Peeked bytes keep the socket readable: wait a little for the rest of the request.
    if (!stream->tls) std::this_thread::sleep_for(std::chrono::milliseconds(REQUEST_POLL_MS));
  }
}

void send_all(http_stream* stream, const std::string& data) {
  if (stream->tls) {
    tls_write_all(stream->tls, data.data(), data.size());
    return;
  }
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t count = send(stream->fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += size_t(count);
  }
}

// The request was only peeked on a plain socket: it is taken now.
void serve_page(http_stream* stream, size_t request_bytes) {
  std::string request = stream->taken.substr(0, request_bytes);
  if (!stream->tls) {
    request.assign(request_bytes, '\0');
    if (recv(stream->fd, request.data(), request.size(), MSG_WAITALL) != ssize_t(request.size())) {
      return;
    }
  }
  send_all(stream, web_files_answer(config.web_root, request));
}

// The VNC server gets a descriptor of its own: it closes it when it is done, while the
// listener's stays valid for close_connection until the thread ends. The VNC library waits on
// its sockets with select, which cannot take a descriptor at or above FD_SETSIZE.
void serve_vnc(int fd, const listener_client& client) {
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own >= FD_SETSIZE) close(own);
  if (own < 0 || own >= FD_SETSIZE) return;
  config.vnc(own, client);
}

// Relays between the session and pair[0] while the VNC server serves pair[1] on a thread of its
// own. Without a thread to spare (threads or memory ran out) the connection ends.
void relay_to_vnc(tls_session* tls, const int pair[2], const listener_client& client) {
  std::thread vnc;
  try {
    vnc = std::thread(serve_vnc, pair[1], std::cref(client));
  } catch (const std::system_error&) {
    return;
  }
  tls_relay(tls, pair[0]);
  shutdown(pair[0], SHUT_RDWR);
  vnc.join();
}

// A WebSocket that came over TLS: the VNC server reads its plain bytes from one end of a socket
// pair (the request first), while this thread relays between the other end and the session.
void serve_tls_websocket(http_stream* stream, const listener_client& client) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  setsockopt(stream->fd, SOL_SOCKET, SO_SNDTIMEO, &RELAY_SEND_TIMEOUT, sizeof RELAY_SEND_TIMEOUT);
  setsockopt(pair[0], SOL_SOCKET, SO_SNDTIMEO, &SEND_TIMEOUT, sizeof SEND_TIMEOUT);
  if (send(pair[0], stream->taken.data(), stream->taken.size(), MSG_NOSIGNAL) ==
      ssize_t(stream->taken.size())) {
    relay_to_vnc(stream->tls, pair, client);
  }
  close(pair[0]);
  close(pair[1]);
}

void serve_http(int fd, const listener_client& client) {
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &SEND_TIMEOUT, sizeof SEND_TIMEOUT);
  http_stream stream{fd, nullptr, {}};
  if (config.tls) {
    timeval wait{LISTENER_HANDSHAKE_SECONDS, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    stream.tls = tls_accept(config.tls, fd, LISTENER_HANDSHAKE_SECONDS * 1000);
    if (!stream.tls) return;
  }
  sniff_result kind = read_request(&stream);
  if (kind.kind != sniff_kind::refuse) mark(client.number, &connection::spoken);
  if (kind.kind == sniff_kind::page) {
    serve_page(&stream, kind.request_bytes);
  } else if (kind.kind == sniff_kind::vnc && stream.tls) {
    serve_tls_websocket(&stream, client);
  } else if (kind.kind == sniff_kind::vnc) {
    serve_vnc(fd, client);
  }
  if (stream.tls) tls_end(stream.tls);
  shutdown(fd, SHUT_WR);
}

// The thread of one connection. Its place is given up under the lock, so that listener_stop
// cannot return before this thread is done with the listener's state.
void serve(int fd, port_kind port, listener_client client) {
  uint64_t number = client.number;
  if (port == port_kind::vnc) serve_vnc(fd, client);
  if (port == port_kind::http) serve_http(fd, client);
  std::lock_guard<std::mutex> lock(connections_mutex);
  close(fd);
  connections.erase(std::find_if(connections.begin(), connections.end(),
                                 [&](const connection& c) { return c.number == number; }));
  connections_done.notify_all();
}

// A connection whose thread has not looked yet may have spoken already: its bytes wait unread.
bool silent(const connection& c) {
  int waiting = 0;
  return !c.spoken && ioctl(c.fd, FIONREAD, &waiting) == 0 && waiting == 0;
}

// Closes the oldest connection that `counts` and has not spoken yet; false when there is none.
// Called with connections_mutex held.
template <typename Counts>
bool close_oldest_silent(Counts counts) {
  for (connection& c : connections) {
    if (!c.closing && silent(c) && counts(c)) {
      close_connection(c);
      return true;
    }
  }
  return false;
}

// Room for a new connection from `address`: see the bounds in listener.h. Called with
// connections_mutex held.
bool make_room(const std::string& address) {
  auto in_handshake = [&](const connection& c) {
    return !c.closing && !c.established && c.address == address;
  };
  if (std::count_if(connections.begin(), connections.end(), in_handshake) >=
          LISTENER_HANDSHAKES_PER_ADDRESS &&
      !close_oldest_silent(in_handshake)) {
    return false;
  }
  auto counted = [](const connection& c) { return !c.closing; };
  return std::count_if(connections.begin(), connections.end(), counted) <
             LISTENER_CONNECTION_LIMIT ||
         close_oldest_silent(counted);
}

std::string numeric_address(const sockaddr_storage& peer, socklen_t length) {
  char host[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), length, host, sizeof host, nullptr, 0,
                  NI_NUMERICHOST) != 0) {
    return "?";
  }
  return host;
}

// False when no thread could be started for the connection (threads or memory ran out): it is
// closed, and the accept loop pauses as when descriptors run out.
bool admit(int fd, port_kind port, const std::string& address) {
  std::lock_guard<std::mutex> lock(connections_mutex);
  if (fd >= FD_SETSIZE || connections.size() >= CONNECTIONS_MAX || !make_room(address)) {
    close(fd);
    return true;
  }
  uint64_t number = next_number++;
  connections.push_back({number, fd, address, clock_type::now(), false, false, false});
  try {
    std::thread(serve, fd, port, listener_client{number, address, port == port_kind::http})
        .detach();
  } catch (const std::system_error&) {
    connections.pop_back();
    close(fd);
    return false;
  }
  return true;
}

void close_late_handshakes() {
  std::lock_guard<std::mutex> lock(connections_mutex);
  auto deadline = clock_type::now() - std::chrono::seconds(LISTENER_HANDSHAKE_SECONDS);
  for (connection& c : connections) {
    if (!c.established && c.accepted < deadline) close_connection(c);
  }
}

int accept_backoff_next(int backoff_ms) {
  return std::min(backoff_ms == 0 ? ACCEPT_BACKOFF_FIRST_MS : 2 * backoff_ms,
                  ACCEPT_BACKOFF_MAX_MS);
}

// Returns the pause before the next accept: none after a connection (or a failure that says
// nothing about descriptors), a doubling one while descriptors, threads or memory run out.
int accept_one(port_kind port, int backoff_ms) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  int fd =
      accept4(listen_sockets[int(port)], reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (fd >= 0) {
    return admit(fd, port, numeric_address(peer, length)) ? 0 : accept_backoff_next(backoff_ms);
  }
  if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return 0;
  return accept_backoff_next(backoff_ms);
}

void accept_loop() {
  int backoff_ms = 0;
  while (!stopping.load()) {
    close_late_handshakes();
    if (backoff_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(backoff_ms));
    pollfd ready[2] = {{listen_sockets[0], POLLIN, 0}, {listen_sockets[1], POLLIN, 0}};
    int waiting = poll(ready, 2, STOP_CHECK_MS);
    // With no descriptor left under the limit even poll fails: that pauses like a failed accept.
    if (waiting < 0 && errno != EINTR) backoff_ms = accept_backoff_next(backoff_ms);
    if (waiting <= 0) continue;
    for (port_kind port : {port_kind::vnc, port_kind::http}) {
      if (ready[int(port)].revents & POLLIN) backoff_ms = accept_one(port, backoff_ms);
    }
  }
}

addrinfo* resolve(const std::string& address, uint16_t port, int& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  error = getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
  return error == 0 ? found : nullptr;
}

int open_listen_socket(const std::string& address, uint16_t port) {
  int error = 0;
  addrinfo* found = resolve(address, port, error);
  if (!found) {
    std::fprintf(stderr, "tessera: cannot listen on %s: %s\n", host_quote(address).c_str(),
                 gai_strerror(error));
    return -1;
  }
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  int yes = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 ||
      listen(fd, LISTEN_BACKLOG) != 0) {
    std::fprintf(stderr, "tessera: cannot listen on %s port %u: %s\n", host_quote(address).c_str(),
                 unsigned(port), std::strerror(errno));
    if (fd >= 0) close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

void close_listen_sockets() {
  for (int& fd : listen_sockets) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

bool listener_start(const listener_config& wanted) {
  if (listen_sockets[0] >= 0) return false;
  listen_sockets[int(port_kind::vnc)] = open_listen_socket(wanted.address, wanted.vnc_port);
  if (listen_sockets[int(port_kind::vnc)] >= 0) {
    listen_sockets[int(port_kind::http)] = open_listen_socket(wanted.address, wanted.http_port);
  }
  if (listen_sockets[int(port_kind::http)] < 0) {
    close_listen_sockets();
    return false;
  }
  config = wanted;
  stopping.store(false);
  worker = std::thread(accept_loop);
  return true;
}

void listener_spoken(uint64_t number) {
  mark(number, &connection::spoken);
}

void listener_established(uint64_t number) {
  mark(number, &connection::spoken);
  mark(number, &connection::established);
}

void listener_stop() {
  if (listen_sockets[0] < 0) return;
  stopping.store(true);
  worker.join();
  {
    std::unique_lock<std::mutex> lock(connections_mutex);
    for (connection& c : connections) close_connection(c);
    connections_done.wait(lock, [] { return connections.empty(); });
  }
  close_listen_sockets();
}

bool listener_is_loopback(const std::string& address) {
  int error = 0;
  addrinfo* found = resolve(address, 0, error);
  if (!found) return false;
  bool loopback = false;
  if (found->ai_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    loopback = (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  } else if (found->ai_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    loopback = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  freeaddrinfo(found);
  return loopback;
}

std::string listener_url(const std::string& address, uint16_t port, bool tls) {
  bool ipv6 = address.find(':') != std::string::npos;
  std::string host = ipv6 ? "[" + address + "]" : address;
  return std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(port) + "/";
}
