// The VNC front end of the tessera program on loopback, with a viewer hand-written from the RFB
// protocol: greeted at once; passwords right, wrong and missing, and a view-only one; which
// listen addresses and password options start it; a viewer served promptly beside more idle
// connections than the limit, beside a churn of new ones, and beside another viewer's flood of
// input.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The VNC library's DES answer to a challenge, for the viewer's side of VNC authentication.
extern "C" void rfbEncryptBytes(unsigned char* bytes, char* passwd);

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/frontend/listener.h"
#include "host/frontend/vnc_auth.h"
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

constexpr uint8_t SECURITY_NONE = 1;
constexpr uint8_t SECURITY_VNC = 2;

// A VNC viewer that speaks RFB 3.8 with no security or with VNC authentication, and asks for
// raw pixels in the server's own format (32 bits per pixel).
struct viewer {
  int fd = -1;

  // Connects and waits for the greeting, the server's protocol version.
  // Small messages go out at once, as viewers send them (without it, a request after a move
  // would wait for the server's delayed acknowledgement).
  bool greeted(uint16_t port) {
    fd = connect_to(port);
    int yes = 1;
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return greeting();
  }
  bool greeting() {
    char version[12];
    return fd >= 0 && read_exact(fd, version, sizeof version, clock_type::now() + GREETING_WAIT) &&
           std::memcmp(version, "RFB 003.008\n", sizeof version) == 0;
  }

  // Version, security (VNC authentication with `password` when given, else "None"), a shared
  // ClientInit; true once the ServerInit names the screen.
  bool handshake(const char* password = nullptr) {
    auto deadline = clock_type::now() + UPDATE_WAIT;
    const std::string version = "RFB 003.008\n";
    uint8_t count = 0, init[24];
    if (!send_bytes(fd, {version.begin(), version.end()}) || !read_exact(fd, &count, 1, deadline)) {
      return false;
    }
    std::vector<uint8_t> types(count);
    if (count == 0 || !read_exact(fd, types.data(), count, deadline)) return false;
    offered = types;
    if (!authenticate(password, deadline)) return false;
    if (!send_bytes(fd, {1}) || !read_exact(fd, init, sizeof init, deadline)) return false;
    std::vector<uint8_t> name(uint32_t(init[20]) << 24 | init[21] << 16 | init[22] << 8 | init[23]);
    return read_exact(fd, name.data(), name.size(), deadline) &&
           big_endian16(init) == SCREEN_WIDTH && big_endian16(init + 2) == SCREEN_HEIGHT;
  }

  // The security type chosen and its result: true when the server says OK.
  bool authenticate(const char* password, clock_type::time_point deadline) {
    uint8_t result[4];
    if (!password) {
      return send_bytes(fd, {SECURITY_NONE}) && read_exact(fd, result, 4, deadline) &&
             result[3] == 0;
    }
    uint8_t challenge[16];
    if (!send_bytes(fd, {SECURITY_VNC}) || !read_exact(fd, challenge, 16, deadline)) return false;
    std::string key = password;
    rfbEncryptBytes(challenge, key.data());
    return send_bytes(fd, {challenge, challenge + 16}) && read_exact(fd, result, 4, deadline) &&
           result[3] == 0;
  }

  void request_update(bool incremental) {
    send_bytes(fd, {3, uint8_t(incremental), 0, 0, 0, 0, SCREEN_WIDTH >> 8, SCREEN_WIDTH & 0xFF,
                    SCREEN_HEIGHT >> 8, SCREEN_HEIGHT & 0xFF});
  }

  void move_pointer(uint16_t x, uint16_t y) {
    send_bytes(fd, {5, 0, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
  }

  // An incremental update of one area only: the server answers once something in it changes.
  void request_area(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    send_bytes(fd, {3, 1, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y),
                    uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height)});
  }

  // One whole FramebufferUpdate with at least one rectangle of raw pixels, within `wait`.
  bool updated(clock_type::duration wait = UPDATE_WAIT) {
    auto deadline = clock_type::now() + wait;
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

  // Sends a press of the left button at x, y and its release.
  void click(uint16_t x, uint16_t y) {
    send_bytes(fd, {5, 1, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), 5, 0,
                    uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
  }

  ~viewer() {
    if (fd >= 0) close(fd);
  }

  std::vector<uint8_t> offered;  // the security types the server offered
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

// The program's resident memory in KiB.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct run_result {
  bool started;  // said it runs
  int status;    // the exit status when it did not start
  std::string said;
};

// Runs tessera as a VNC front end with `arguments` (and TESSERA_VNC_PASSWORD when `password` is
// given) until it says it runs, or ends.
pid_t spawn(const std::vector<std::string>& arguments, const char* password, int out_fd,
            int err_fd) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    if (password) setenv("TESSERA_VNC_PASSWORD", password, 1);
    if (!password) unsetenv("TESSERA_VNC_PASSWORD");
    std::vector<const char*> argv{TESSERA_BINARY};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(TESSERA_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  return pid;
}

// SIGINT must end it within 10 s with status 0.
void stop(pid_t pid) {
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

class VncFrontEnd : public ::testing::Test {
 protected:
  // Starts tessera with the test's ports and `extra` options; its stderr goes to `log`.
  void start(std::vector<std::string> extra = {}, const char* password = nullptr) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::string size = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT);
    std::vector<std::string> arguments{"--frontend",  "vnc",
                                       "--size",      size,
                                       "--vnc-port",  std::to_string(port),
                                       "--http-port", std::to_string(free_port())};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid = spawn(arguments, password, out[1], err);
    close(err);
    close(out[1]);
    // The program says one line once it listens.
    char said[24];
    ASSERT_TRUE(read_exact(out[0], said, sizeof said, clock_type::now() + 30s))
        << "tessera said nothing";
    close(out[0]);
  }

  std::string logged() {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void TearDown() override {
    if (pid > 0) stop(pid);
    unlink(log.c_str());
  }

  uint16_t port = free_port();
  pid_t pid = -1;
  std::string log = "/tmp/tessera-vnc-test-" + std::to_string(getpid()) + ".log";
};

// Idle connections hold no place for long and delay nobody: the first viewer keeps getting
// updates, a new viewer is greeted as fast as with no flood, excess connections are closed at
// once and the rest at the handshake deadline.
TEST_F(VncFrontEnd, AViewerIsServedPromptlyBesideMoreIdleConnectionsThanTheLimit) {
  start();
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

// A viewer on the VNC port is greeted at once: no wait to tell it from a browser.
TEST_F(VncFrontEnd, GreetsAViewerAtOnce) {
  start();
  std::vector<double> ms;
  for (int i = 0; i < 20; i++) {
    auto begun = clock_type::now();
    viewer v;
    ASSERT_TRUE(v.greeted(port));
    ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - begun).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("greeting on loopback: median %.2f ms, longest %.2f ms\n", ms[ms.size() / 2],
              ms.back());
  EXPECT_LT(ms[ms.size() / 2], 50.0) << "the greeting waited";
}

// Right, wrong and no password, by file; only VNC authentication is offered.
TEST_F(VncFrontEnd, AViewerNeedsThePassword) {
  std::string file = "/tmp/tessera-vnc-password-" + std::to_string(getpid());
  std::ofstream(file) << "s3cret\n";
  chmod(file.c_str(), 0600);
  start({"--vnc-password-file", file});
  unlink(file.c_str());
  viewer right, wrong, none;
  ASSERT_TRUE(right.greeted(port));
  EXPECT_TRUE(right.handshake("s3cret"));
  EXPECT_EQ(right.offered, std::vector<uint8_t>{SECURITY_VNC});
  right.request_update(false);
  EXPECT_TRUE(right.updated());
  ASSERT_TRUE(wrong.greeted(port));
  EXPECT_FALSE(wrong.handshake("guess"));
  ASSERT_TRUE(none.greeted(port));
  EXPECT_FALSE(none.handshake()) << "a viewer without the password got in";
  EXPECT_NE(logged().find("gave a wrong password"), std::string::npos);
}

// After VNC_AUTH_FREE_FAILURES wrong answers from an address, its next answer, right or wrong,
// waits before it is checked.
TEST_F(VncFrontEnd, AnAddressThatKeepsFailingWaitsForItsAnswer) {
  start({}, "s3cret");
  for (uint32_t i = 0; i < VNC_AUTH_FREE_FAILURES; i++) {
    viewer wrong;
    ASSERT_TRUE(wrong.greeted(port));
    EXPECT_FALSE(wrong.handshake("guess"));
  }
  viewer right;
  ASSERT_TRUE(right.greeted(port));
  auto begun = clock_type::now();
  EXPECT_TRUE(right.handshake("s3cret"));
  EXPECT_GE(clock_type::now() - begun, std::chrono::milliseconds(VNC_AUTH_DEFER_FIRST_MS))
      << "the answer was not deferred";
}

// The view-only viewer watches; its pointer never reaches the desktop, the full viewer's does.
TEST_F(VncFrontEnd, AViewOnlyViewersInputIsDropped) {
  std::string file = "/tmp/tessera-vnc-view-" + std::to_string(getpid());
  std::ofstream(file) << "watch\n";
  chmod(file.c_str(), 0600);
  start({"--vnc-view-password-file", file}, "control");
  unlink(file.c_str());
  viewer full, watcher;
  ASSERT_TRUE(full.greeted(port));
  ASSERT_TRUE(full.handshake("control"));
  ASSERT_TRUE(watcher.greeted(port));
  ASSERT_TRUE(watcher.handshake("watch"));
  full.request_update(false);
  ASSERT_TRUE(full.updated());
  // The area must be still first: the desktop may be drawing its first frames.
  constexpr uint16_t x = 200, y = 150;
  full.request_area(x - 8, y - 8, 32, 32);
  for (int i = 0; i < 10 && full.updated(1s); i++) full.request_area(x - 8, y - 8, 32, 32);
  watcher.move_pointer(x, y);
  EXPECT_FALSE(full.updated(1s)) << "the view-only viewer moved the pointer";
  full.move_pointer(x, y);
  EXPECT_TRUE(full.updated()) << "the full viewer's move did not show";
}

// Which listen addresses and password options start the front end, and which refuse with 2.
TEST(VncListen, AddressesAndPasswordsStartOrRefuse) {
  std::string private_file = "/tmp/tessera-vnc-private-" + std::to_string(getpid());
  std::string shared_file = "/tmp/tessera-vnc-shared-" + std::to_string(getpid());
  std::ofstream(private_file) << "s3cret\n";
  std::ofstream(shared_file) << "s3cret\n";
  chmod(private_file.c_str(), 0600);
  chmod(shared_file.c_str(), 0644);
  const struct {
    const char* listen;
    std::vector<std::string> options;
    const char* environment;
    bool starts;
    const char* says;  // on stderr
  } cases[] = {
      {"127.0.0.1", {}, nullptr, true, ""},
      {"::1", {}, nullptr, true, ""},
      {"127.0.0.1", {"--vnc-password-file", private_file}, nullptr, true, ""},
      {"0.0.0.0", {}, nullptr, false, "needs a password"},
      {"::", {}, nullptr, false, "needs a password"},
      {"0.0.0.0", {"--vnc-insecure"}, nullptr, true, "warning: no password"},
      {"0.0.0.0", {"--vnc-password-file", private_file}, nullptr, true, ""},
      {"0.0.0.0", {}, "s3cret", true, ""},
      {"0.0.0.0", {"--vnc-view-password-file", private_file}, nullptr, true, ""},
      {"127.0.0.1", {"--vnc-password-file", shared_file}, nullptr, false, "chmod 600"},
      {"0.0.0.0", {"--vnc-password-file", private_file}, "s3cret", false, "not both"},
      {"127.0.0.1", {}, "", false, "is set but empty"},
      {"127.0.0.1", {"--vnc-password-file", "/nonexistent"}, nullptr, false, "cannot be read"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"--frontend",   "vnc",
                                       "--size",       "320x240",
                                       "--vnc-listen", c.listen,
                                       "--vnc-port",   std::to_string(free_port()),
                                       "--http-port",  std::to_string(free_port())};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = spawn(arguments, c.environment, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    char said[24];
    bool started = read_exact(out[0], said, sizeof said, clock_type::now() + 30s);
    if (started) stop(pid);
    int status = 0;
    if (!started) waitpid(pid, &status, 0);
    std::string errors(4096, '\0');
    errors.resize(size_t(std::max<ssize_t>(read(err[0], errors.data(), errors.size()), 0)));
    close(out[0]);
    close(err[0]);
    std::string row = std::string(c.listen) + " " + std::to_string(c.options.size()) +
                      " options, environment " + (c.environment ? "set" : "unset");
    EXPECT_EQ(started, c.starts) << row << ": " << errors;
    if (!c.starts) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << row;
    }
    EXPECT_NE(errors.find(c.says), std::string::npos) << row << ": " << errors;
  }
  unlink(private_file.c_str());
  unlink(shared_file.c_str());
}

// 100 silent connections a second from the viewer's own address: the viewer is still greeted,
// and once it has answered, no newer connection takes its place.
TEST_F(VncFrontEnd, AViewerGetsInDuringAChurnOfSilentConnections) {
  start();
  std::atomic<bool> churning{true};
  std::thread churn([this, &churning] {
    std::vector<int> fds;
    while (churning) {
      fds.push_back(connect_to(port));
      std::this_thread::sleep_for(10ms);
    }
    for (int fd : fds) close(fd);
  });
  std::this_thread::sleep_for(500ms);
  viewer v;
  auto begun = clock_type::now();
  bool greeted = v.greeted(port);
  double greeting_ms = std::chrono::duration<double, std::milli>(clock_type::now() - begun).count();
  bool handshake = greeted && v.handshake();
  if (handshake) v.request_update(false);
  bool updated = handshake && v.updated();
  std::this_thread::sleep_for(1500ms);  // 150 more connections
  if (updated) {
    v.move_pointer(30, 30);
    v.request_update(true);
    updated = v.updated();
  }
  churning = false;
  churn.join();
  std::printf("during the churn: greeting in %.2f ms\n", greeting_ms);
  EXPECT_TRUE(greeted);
  EXPECT_TRUE(handshake);
  EXPECT_TRUE(updated) << "the viewer lost its place to the churn";
}

struct flood_figures {
  long sent = 0;           // messages the flooder got out
  double refused_ms = -1;  // from the start to when the server stopped taking them; -1: never
  double into_ms = -1;     // from the start to the other viewer's move during the flood
  double during_ms = -1;   // from that move to the update that shows it; -1: not moved
  double after_ms = -1;    // the same for a move after the flood
  bool flooder_closed = false;
  long before_kib = 0, during_kib = 0, after_kib = 0;  // the program's resident memory
};

// Messages `message(i)` sent by one viewer in bursts of `burst_size`, as fast as it can or with
// `pause` after each burst, while another viewer moves the pointer (during the flood when
// `move_during`, `settle` after it began) and again after it ended.
class VncFlood : public VncFrontEnd {
 protected:
  template <typename Message>
  flood_figures run(Message message, int burst_size, clock_type::duration pause, bool move_during,
                    clock_type::duration settle = 0s) {
    flood_figures f;
    start();
    viewer other, flooder;
    EXPECT_TRUE(other.greeted(port) && other.handshake());
    EXPECT_TRUE(flooder.greeted(port) && flooder.handshake());
    other.request_update(false);
    EXPECT_TRUE(other.updated());
    f.before_kib = resident_kib(pid);
    std::vector<uint8_t> burst;
    for (int i = 0; i < burst_size; i++) {
      std::vector<uint8_t> m = message(i);
      burst.insert(burst.end(), m.begin(), m.end());
    }
    std::atomic<bool> flooding{true};
    std::atomic<long> sent{0};
    std::atomic<double> refused_ms{-1};
    auto began = clock_type::now();
    std::thread flood([&] {
      while (flooding && send_bytes(flooder.fd, burst)) {
        sent += burst_size;
        std::this_thread::sleep_for(pause);
      }
      if (flooding) refused_ms = ms_since(began);
    });
    while (sent == 0 && clock_type::now() - began < 2s) std::this_thread::yield();
    std::this_thread::sleep_for(settle);
    if (move_during) {
      f.into_ms = ms_since(began);
      f.during_ms = time_to_show(other, 160, 120);
    }
    f.during_kib = resident_kib(pid);
    std::this_thread::sleep_for(1s);
    f.flooder_closed = closed_by_server(flooder.fd);
    flooding = false;
    flood.join();
    f.sent = sent;
    f.refused_ms = refused_ms;
    f.after_kib = resident_kib(pid);
    f.after_ms = time_to_show(other, 40, 60);
    return f;
  }

  static double ms_since(clock_type::time_point begun) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - begun).count();
  }

  // From a move of the pointer to x, y to the update of the area around it; -1: none came. The
  // shortest of three moves (to x, x + 24 and x + 48), so that a moment when the machine is
  // busy with something else does not count as the front end's delay.
  static double time_to_show(viewer& v, uint16_t x, uint16_t y) {
    double shortest = -1;
    for (uint16_t step = 0; step < 3; step++) {
      uint16_t at = uint16_t(x + 24 * step);
      auto moved = clock_type::now();
      v.move_pointer(at, y);
      v.request_area(uint16_t(at - 8), uint16_t(y - 8), 32, 32);
      if (!v.updated()) return -1;
      double ms = ms_since(moved);
      shortest = shortest < 0 ? ms : std::min(shortest, ms);
    }
    return shortest;
  }

  void report(const char* flood, const flood_figures& f) {
    std::printf(
        "%s: %ld messages sent, refused after %.1f ms; the other viewer's move %.1f ms "
        "into it shown in %.1f ms, after it in %.1f ms; resident %ld KiB before, %ld "
        "during, %ld after\n",
        flood, f.sent, f.refused_ms, f.into_ms, f.during_ms, f.after_ms, f.before_kib, f.during_kib,
        f.after_kib);
  }

  void expect_closed_with_a_line(const flood_figures& f) {
    EXPECT_TRUE(f.flooder_closed) << "the flooding viewer was not closed";
    EXPECT_NE(logged().find("sent input faster than the desktop takes it"), std::string::npos);
  }
};

// The queue bound keeps the flood's own share far below this. Under AddressSanitizer the
// program keeps what it frees in quarantine, so its memory says nothing about the flood.
constexpr long FLOOD_GROWTH_MAX_KIB = 8 * 1024;

#ifdef __SANITIZE_ADDRESS__
constexpr bool ADDRESS_SANITIZED = true;
#else
constexpr bool ADDRESS_SANITIZED = false;
#endif

void expect_bounded_growth(long before_kib, long later_kib) {
  if (ADDRESS_SANITIZED) return;
  EXPECT_LT(later_kib - before_kib, FLOOD_GROWTH_MAX_KIB) << "the flood grew the program";
}

// Presses and releases as fast as a viewer can send them: each takes an iteration, so the viewer
// is closed once its queue is full. Meanwhile the pointer is the flooder's (every press carries
// its position), so the other viewer's move is looked at after the flood.
TEST_F(VncFlood, ButtonPressesAsFastAsTheyComeCloseTheViewer) {
  flood_figures f = run([](int i) { return std::vector<uint8_t>{5, uint8_t(i & 1), 0, 10, 0, 10}; },
                        512, 0s, false);
  report("button flood", f);
  expect_closed_with_a_line(f);
  EXPECT_GE(f.after_ms, 0) << "the other viewer's move did not show after the flood";
  EXPECT_LT(f.after_ms, 100);
  expect_bounded_growth(f.before_kib, f.after_kib);
}

// Changes of the move key as fast as they come, which leave the pointer alone (the desktop may
// keep up with them, or close the viewer): the other viewer's move shows within a few frames
// while the flood runs.
TEST_F(VncFlood, MoveKeyChangesAsFastAsTheyComeDelayNoOthersMove) {
  flood_figures f = run(
      [](int i) {
        return std::vector<uint8_t>{4, uint8_t(i & 1), 0, 0, 0, 0, 0xFF, 0xE9};  // Alt
      },
      512, 0s, true);
  report("move key flood", f);
  EXPECT_GE(f.during_ms, 0) << "the other viewer's move did not show during the flood";
  EXPECT_LT(f.during_ms, 100);
  expect_bounded_growth(f.before_kib, f.after_kib);
}

// A flood the desktop keeps up with (up to 1,000 keys a second, fifty times a fast typist, in
// bursts of 5, each taken with its viewer's turn) goes on for as long as it is sent, and the
// program does not grow meanwhile.
TEST_F(VncFlood, ASustainedFloodOfKeysDelaysNoOthersMove) {
  flood_figures f =
      run([](int i) { return std::vector<uint8_t>{4, 1, 0, 0, 0, 0, 0, uint8_t('a' + i % 26)}; }, 5,
          5ms, true, 1s);
  report("sustained key flood", f);
  EXPECT_FALSE(f.flooder_closed) << "a viewer the desktop keeps up with was closed";
  EXPECT_GE(f.during_ms, 0) << "the other viewer's move did not show during the flood";
  EXPECT_LT(f.during_ms, 100);
  expect_bounded_growth(f.before_kib, f.during_kib);
}

}  // namespace
