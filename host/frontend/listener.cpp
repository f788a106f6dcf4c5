// One listening socket for VNC viewers, noVNC's WebSocket and the browser page: see listener.h.
// Start reading at listener_start; the accept thread is accept_loop, each connection's thread
// is serve.
#include "host/frontend/listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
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

// A browser sends its request as soon as it uses a connection; a VNC viewer stays silent until
// greeted. Browsers also open connections ahead of use, so silence must last a while before it
// means VNC; a viewer waits that long once, when it connects.
constexpr int FIRST_BYTES_WAIT_MS = 1000;
constexpr auto REQUEST_WAIT = std::chrono::seconds(2);  // a request must be whole by then
constexpr int REQUEST_POLL_MS = 10;                     // how often a partial request is looked at
constexpr int STOP_CHECK_MS = 100;  // how often the accept thread looks at deadlines and `stopping`
constexpr timeval SEND_TIMEOUT = {2, 0};  // a stalled browser is given up on
// Out of descriptors, accept fails until a connection ends: it is tried again after a pause
// that doubles up to a second, instead of at once.
constexpr int ACCEPT_BACKOFF_FIRST_MS = 10;
constexpr int ACCEPT_BACKOFF_MAX_MS = 1000;
// Connections being closed keep their thread (and place) until their reads have ended, which
// takes moments; they never number more than the connections that count.
constexpr size_t CONNECTIONS_MAX = 2 * LISTENER_CONNECTION_LIMIT;
constexpr int LISTEN_BACKLOG = 64;  // connections the system holds until the accept thread runs

struct connection {
  uint64_t number;
  int fd;
  clock_type::time_point accepted;
  bool established;  // a viewer that finished its handshake
  bool closing;      // shut down by the listener; its thread is ending
};

int listen_socket = -1;
std::string web_root;
listener_vnc_handler vnc_handler = nullptr;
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

// Waits for a request to be whole, looking at the bytes without taking them, so that the VNC
// server later reads the whole of a WebSocket's request. Silence for FIRST_BYTES_WAIT_MS makes a
// VNC viewer; a closed connection is refused.
sniff_result classify(int fd) {
  auto start = clock_type::now();
  char buffer[SNIFF_REQUEST_LIMIT];
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, FIRST_BYTES_WAIT_MS) == 0) return {sniff_kind::vnc, 0};
  for (;;) {
    ssize_t count = recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    if (count <= 0) return {sniff_kind::refuse, 0};
    sniff_result result = sniff_bytes(buffer, size_t(count));
    if (result.kind != sniff_kind::wait) return result;
    if (clock_type::now() - start > REQUEST_WAIT) return {sniff_kind::refuse, 0};
    // The peeked bytes keep the socket readable: wait a little for the rest of the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(REQUEST_POLL_MS));
  }
}

void send_all(int fd, const std::string& data) {
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &SEND_TIMEOUT, sizeof SEND_TIMEOUT);
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t count = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += size_t(count);
  }
}

void serve_page(int fd, size_t request_bytes) {
  std::string request(request_bytes, '\0');
  if (recv(fd, request.data(), request.size(), MSG_WAITALL) == ssize_t(request.size())) {
    send_all(fd, web_files_answer(web_root, request));
  }
  shutdown(fd, SHUT_WR);
}

// The VNC server gets a descriptor of its own: it closes it when it is done, while the
// listener's stays valid for close_connection until the thread ends. The VNC library waits on
// its sockets with select, which cannot take a descriptor at or above FD_SETSIZE.
void serve_vnc(int fd, uint64_t number) {
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own >= FD_SETSIZE) close(own);
  if (own < 0 || own >= FD_SETSIZE) return;
  vnc_handler(own, number);
}

// The thread of one connection. Its place is given up under the lock, so that listener_stop
// cannot return before this thread is done with the listener's state.
void serve(int fd, uint64_t number) {
  sniff_result kind = classify(fd);
  if (kind.kind == sniff_kind::page) serve_page(fd, kind.request_bytes);
  if (kind.kind == sniff_kind::vnc) serve_vnc(fd, number);
  std::lock_guard<std::mutex> lock(connections_mutex);
  close(fd);
  connections.erase(std::find_if(connections.begin(), connections.end(),
                                 [&](const connection& c) { return c.number == number; }));
  connections_done.notify_all();
}

// The oldest connection that has not finished its handshake makes room for a new one. Called
// with connections_mutex held.
bool make_room() {
  int counted = 0;
  for (const connection& c : connections) counted += c.closing ? 0 : 1;
  if (counted < LISTENER_CONNECTION_LIMIT) return true;
  for (connection& c : connections) {
    if (!c.closing && !c.established) {
      close_connection(c);
      return true;
    }
  }
  return false;
}

// False when no thread could be started for the connection (threads or memory ran out): it is
// closed, and the accept loop pauses as when descriptors run out.
bool admit(int fd) {
  std::lock_guard<std::mutex> lock(connections_mutex);
  if (fd >= FD_SETSIZE || connections.size() >= CONNECTIONS_MAX || !make_room()) {
    close(fd);
    return true;
  }
  uint64_t number = next_number++;
  connections.push_back({number, fd, clock_type::now(), false, false});
  try {
    std::thread(serve, fd, number).detach();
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
int accept_one(int backoff_ms) {
  int fd = accept4(listen_socket, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) return admit(fd) ? 0 : accept_backoff_next(backoff_ms);
  if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return 0;
  return accept_backoff_next(backoff_ms);
}

void accept_loop() {
  int backoff_ms = 0;
  while (!stopping.load()) {
    close_late_handshakes();
    if (backoff_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(backoff_ms));
    pollfd ready{listen_socket, POLLIN, 0};
    int waiting = poll(&ready, 1, STOP_CHECK_MS);
    // With no descriptor left under the limit even poll fails: that pauses like a failed accept.
    if (waiting < 0 && errno != EINTR) backoff_ms = accept_backoff_next(backoff_ms);
    if (waiting <= 0) continue;
    backoff_ms = accept_one(backoff_ms);
  }
}

int open_listen_socket(const std::string& address, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int error = getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
  if (error != 0) {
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

}  // namespace

bool listener_start(const std::string& address, uint16_t port, const std::string& root,
                    listener_vnc_handler vnc) {
  if (listen_socket >= 0) return false;
  listen_socket = open_listen_socket(address, port);
  if (listen_socket < 0) return false;
  web_root = root;
  vnc_handler = vnc;
  stopping.store(false);
  worker = std::thread(accept_loop);
  return true;
}

void listener_established(uint64_t number) {
  std::lock_guard<std::mutex> lock(connections_mutex);
  for (connection& c : connections) {
    if (c.number == number) c.established = true;
  }
}

void listener_stop() {
  if (listen_socket < 0) return;
  stopping.store(true);
  worker.join();
  {
    std::unique_lock<std::mutex> lock(connections_mutex);
    for (connection& c : connections) close_connection(c);
    connections_done.wait(lock, [] { return connections.empty(); });
  }
  close(listen_socket);
  listen_socket = -1;
}

std::string listener_url(const std::string& address, uint16_t port) {
  bool ipv6 = address.find(':') != std::string::npos;
  std::string host = ipv6 ? "[" + address + "]" : address;
  return "http://" + host + ":" + std::to_string(port) + "/";
}
