// One listening socket for VNC viewers, noVNC's WebSocket and the browser page: see listener.h.
// Start reading at listener_start; connections are sorted out in classify.
#include "host/frontend/listener.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/frontend/web_files.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A browser sends its request as soon as it uses a connection; a VNC viewer stays silent until
// greeted. Browsers also open connections ahead of use, so silence must last a while before it
// means VNC; a viewer waits that long once, when it connects.
constexpr int FIRST_BYTES_WAIT_MS = 1000;
constexpr auto REQUEST_WAIT = std::chrono::seconds(2);  // a page request must be whole by then
constexpr size_t REQUEST_LIMIT = 8192;                  // longer requests are not page requests
constexpr int STOP_CHECK_MS = 100;                      // how often the thread looks at `stopping`
constexpr timeval SEND_TIMEOUT = {2, 0};                // a stalled browser is given up on

int listen_socket = -1;
std::string web_root;
std::thread worker;
std::atomic<bool> stopping{false};
std::mutex vnc_mutex;
std::vector<int> vnc_sockets;  // guarded by vnc_mutex
// Each connection is looked at on a thread of its own, so a silent one holds up no other.
std::mutex connections_mutex;
std::condition_variable connections_done;
int connections_open = 0;  // guarded by connections_mutex

enum class connection_kind { vnc, page };

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Looks at what the client has sent without taking it, so that the VNC server later reads the
// whole of it. A page request comes back in `request`, up to its empty line.
connection_kind classify(int fd, std::string* request) {
  auto start = clock_type::now();
  char buffer[REQUEST_LIMIT];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, FIRST_BYTES_WAIT_MS) <= 0) return connection_kind::vnc;
    ssize_t count = recv(fd, buffer, sizeof buffer, MSG_PEEK);
    if (count <= 0) return connection_kind::vnc;
    std::string seen(buffer, size_t(count));
    if (seen.compare(0, 4, "GET ", 0, std::min<size_t>(4, seen.size())) != 0) {
      return connection_kind::vnc;
    }
    size_t end = seen.find("\r\n\r\n");
    if (end != std::string::npos) {
      if (lower(seen.substr(0, end)).find("upgrade: websocket") != std::string::npos) {
        return connection_kind::vnc;
      }
      *request = seen.substr(0, end + 4);
      return connection_kind::page;
    }
    if (seen.size() == sizeof buffer || clock_type::now() - start > REQUEST_WAIT) {
      return connection_kind::vnc;
    }
    // The peeked bytes keep the socket readable: wait a little for the rest of the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

void serve_page(int fd, const std::string& request) {
  std::string taken(request.size(), '\0');
  if (recv(fd, taken.data(), taken.size(), MSG_WAITALL) == ssize_t(taken.size())) {
    send_all(fd, web_files_answer(web_root, request));
  }
  shutdown(fd, SHUT_WR);
  close(fd);
}

void handle(int fd) {
  std::string request;
  if (classify(fd, &request) == connection_kind::page) {
    serve_page(fd, request);
    return;
  }
  std::lock_guard<std::mutex> lock(vnc_mutex);
  vnc_sockets.push_back(fd);
}

// Notifies under the lock, so that listener_stop cannot return before this thread is done with
// the listener's state.
void handle_and_count(int fd) {
  handle(fd);
  std::lock_guard<std::mutex> lock(connections_mutex);
  connections_open--;
  connections_done.notify_all();
}

void accept_loop() {
  while (!stopping.load()) {
    pollfd ready{listen_socket, POLLIN, 0};
    if (poll(&ready, 1, STOP_CHECK_MS) <= 0) continue;
    int fd = accept4(listen_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(connections_mutex);
    connections_open++;
    std::thread(handle_and_count, fd).detach();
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
    std::fprintf(stderr, "tessera: cannot listen on %s: %s\n", address.c_str(),
                 gai_strerror(error));
    return -1;
  }
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  int yes = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 16) != 0) {
    std::fprintf(stderr, "tessera: cannot listen on %s port %u: %s\n", address.c_str(),
                 unsigned(port), std::strerror(errno));
    if (fd >= 0) close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

bool listener_start(const std::string& address, uint16_t port, const std::string& root) {
  if (listen_socket >= 0) return false;
  listen_socket = open_listen_socket(address, port);
  if (listen_socket < 0) return false;
  web_root = root;
  stopping.store(false);
  worker = std::thread(accept_loop);
  return true;
}

std::vector<int> listener_take_vnc() {
  std::lock_guard<std::mutex> lock(vnc_mutex);
  std::vector<int> taken;
  taken.swap(vnc_sockets);
  return taken;
}

void listener_stop() {
  if (listen_socket < 0) return;
  stopping.store(true);
  worker.join();
  {
    std::unique_lock<std::mutex> lock(connections_mutex);
    connections_done.wait(lock, [] { return connections_open == 0; });
  }
  close(listen_socket);
  listen_socket = -1;
  for (int fd : listener_take_vnc()) close(fd);
}

std::string listener_url(const std::string& address, uint16_t port) {
  bool ipv6 = address.find(':') != std::string::npos;
  std::string host = ipv6 ? "[" + address + "]" : address;
  return "http://" + host + ":" + std::to_string(port) + "/";
}
