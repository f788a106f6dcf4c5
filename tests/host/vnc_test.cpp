// The VNC front end of the tessera program under a flood of idle connections, on loopback: a
// viewer hand-written from the RFB protocol must still be greeted and updated promptly while
// more connections than the limit sit idle or stall half-way through their handshake.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/frontend/listener.h"
#include "tests/support/free_port.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

constexpr uint16_t SCREEN_WIDTH = 320;
constexpr uint16_t SCREEN_HEIGHT = 240;
// A viewer is greeted after a second of silence (the listener tells viewers from browsers so);
// everything it waits for beyond that must come within these bounds.
constexpr auto GREETING_WAIT = 4s;
constexpr auto UPDATE_WAIT = 3s;

// Reads exactly `size` bytes before `deadline`; false when the time runs out or the server
// closes.
bool read_exact(int fd, void* data, size_t size, clock_type::time_point deadline) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) return false;
    ssize_t count = read(fd, bytes, size);
    if (count <= 0) return false;
    bytes += count;
    size -= size_t(count);
  }
  return true;
}

bool send_bytes(int fd, const std::vector<uint8_t>& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

uint16_t big_endian16(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}

// A VNC viewer that speaks RFB 3.8 with no security and asks for raw pixels in the server's
// own format (32 bits per pixel).
struct viewer {
  int fd = -1;

  // Connects and waits for the greeting, the server's protocol version.
  bool greeted(uint16_t port) {
    fd = connect_to(port);
    return greeting();
  }
  bool greeting() {
    char version[12];
    return fd >= 0 && read_exact(fd, version, sizeof version, clock_type::now() + GREETING_WAIT) &&
           std::memcmp(version, "RFB 003.008\n", sizeof version) == 0;
  }

  // Version, security "None", a shared ClientInit; true once the ServerInit names the screen.
  bool handshake() {
    auto deadline = clock_type::now() + UPDATE_WAIT;
    const std::string version = "RFB 003.008\n";
    uint8_t count = 0, result[4], init[24];
    if (!send_bytes(fd, {version.begin(), version.end()}) || !read_exact(fd, &count, 1, deadline)) {
      return false;
    }
    std::vector<uint8_t> types(count);
    if (count == 0 || !read_exact(fd, types.data(), count, deadline)) return false;
    if (!send_bytes(fd, {1}) || !read_exact(fd, result, 4, deadline)) return false;
    if (!send_bytes(fd, {1}) || !read_exact(fd, init, sizeof init, deadline)) return false;
    std::vector<uint8_t> name(uint32_t(init[20]) << 24 | init[21] << 16 | init[22] << 8 | init[23]);
    return read_exact(fd, name.data(), name.size(), deadline) &&
           big_endian16(init) == SCREEN_WIDTH && big_endian16(init + 2) == SCREEN_HEIGHT;
  }

  void request_update(bool incremental) {
    send_bytes(fd, {3, uint8_t(incremental), 0, 0, 0, 0, SCREEN_WIDTH >> 8, SCREEN_WIDTH & 0xFF,
                    SCREEN_HEIGHT >> 8, SCREEN_HEIGHT & 0xFF});
  }

  void move_pointer(uint16_t x, uint16_t y) {
    send_bytes(fd, {5, 0, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
  }

  // One whole FramebufferUpdate with at least one rectangle of raw pixels.
  bool updated() {
    auto deadline = clock_type::now() + UPDATE_WAIT;
    uint8_t header[4];
    if (!read_exact(fd, header, sizeof header, deadline) || header[0] != 0) return false;
    uint16_t rects = big_endian16(header + 2);
    for (uint16_t i = 0; i < rects; i++) {
      uint8_t rect[12];
      if (!read_exact(fd, rect, sizeof rect, deadline)) return false;
      std::vector<uint8_t> pixels(size_t(big_endian16(rect + 4)) * big_endian16(rect + 6) * 4);
      if (!read_exact(fd, pixels.data(), pixels.size(), deadline)) return false;
    }
    return rects > 0;
  }

  ~viewer() {
    if (fd >= 0) close(fd);
  }
};

// True when the server has closed `fd` (what it sent before is passed over).
bool closed_by_server(int fd) {
  char buffer[64];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return false;
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

int count_open(const std::vector<int>& fds) {
  int open = 0;
  for (int fd : fds) open += closed_by_server(fd) ? 0 : 1;
  return open;
}

class VncFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::string port_text = std::to_string(port);
    std::string size = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT);
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      execl(TESSERA_BINARY, TESSERA_BINARY, "--frontend", "vnc", "--size", size.c_str(),
            "--vnc-port", port_text.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    // The program says one line once it listens.
    char said[512];
    ASSERT_TRUE(read_exact(out[0], said, 24, clock_type::now() + 30s)) << "tessera said nothing";
    close(out[0]);
  }

  void TearDown() override {
    kill(pid, SIGINT);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; i++) {
      std::this_thread::sleep_for(100ms);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "tessera did not end on SIGINT within 10 s";
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }

  uint16_t port = free_port();
  pid_t pid = -1;
};

// Idle connections hold no place for long and delay nobody: the first viewer keeps getting
// updates, a new viewer is greeted as fast as with no flood, excess connections are closed at
// once and the rest at the handshake deadline.
TEST_F(VncFrontEnd, AViewerIsServedPromptlyBesideMoreIdleConnectionsThanTheLimit) {
  viewer first;
  ASSERT_TRUE(first.greeted(port));
  ASSERT_TRUE(first.handshake());
  first.request_update(false);
  ASSERT_TRUE(first.updated());

  std::vector<int> idle;
  for (int i = 0; i < LISTENER_CONNECTION_LIMIT + 16; i++) idle.push_back(connect_to(port));
  // Some take the greeting and then stall inside their own version message.
  std::vector<viewer> stalled(4);
  for (viewer& v : stalled) v.fd = connect_to(port);
  for (viewer& v : stalled) {
    if (v.greeting()) send_bytes(v.fd, {'R', 'F', 'B', ' '});
  }

  viewer second;
  ASSERT_TRUE(second.greeted(port)) << "a new viewer was not greeted promptly";
  ASSERT_TRUE(second.handshake());
  second.request_update(false);
  ASSERT_TRUE(second.updated());

  first.move_pointer(10, 10);
  first.request_update(true);
  EXPECT_TRUE(first.updated()) << "a connected viewer got no update";
  // Two viewers hold their places; the idle connections share what is left.
  EXPECT_LE(count_open(idle), LISTENER_CONNECTION_LIMIT - 2);

  std::this_thread::sleep_for(std::chrono::seconds(LISTENER_HANDSHAKE_SECONDS) + 1s);
  EXPECT_EQ(count_open(idle), 0) << "idle connections outlived the handshake deadline";
  second.move_pointer(20, 20);
  second.request_update(true);
  EXPECT_TRUE(second.updated());
  for (int fd : idle) close(fd);
}

}  // namespace
