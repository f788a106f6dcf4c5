#include "host/frontend/listener.h"
#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void send_text(int fd, const std::string& text) {
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// Everything until the other side closes, waiting at most two seconds for each part.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, 2000) > 0) {
    ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    text.append(buffer, size_t(count));
  }
  return text;
}

// The VNC side of the listener in these tests: each connection handed on is kept, unread, until
// it ends; the test may take its descriptor.
// True when the other side closes the connection within `ms` (what it sent first is passed over).
bool closed_within(int fd, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[256];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, int(std::max<int64_t>(left.count(), 0))) <= 0) return false;
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

struct handed_on {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> fds;                // connections handed on and not yet taken
  int running = 0;                     // handlers not returned yet
  std::atomic<bool> establish{false};  // handlers say at once that their viewer is established
  std::atomic<bool> speak{false};      // handlers say at once that their viewer has spoken
};
handed_on handed;

void keep_connection(int fd, const listener_client& client) {
  if (handed.establish) listener_established(client.number);
  if (handed.speak) listener_spoken(client.number);
  {
    std::lock_guard<std::mutex> lock(handed.mutex);
    handed.fds.push_back(fd);
    handed.running++;
    handed.changed.notify_all();
  }
  // Waits, without reading, until either side ends the connection.
  pollfd ended{fd, POLLRDHUP, 0};
  while (poll(&ended, 1, -1) == 1 && ended.revents == 0) {
  }
  std::lock_guard<std::mutex> lock(handed.mutex);
  handed.running--;
  handed.changed.notify_all();
}

// A connection to 127.0.0.1:port from the loopback address `source`, or -1.
int connect_from(uint16_t port, const char* source) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, source, &address.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  address.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Listener : ::testing::Test {
  std::filesystem::path root;
  uint16_t vnc_port = free_port();
  uint16_t port = free_port();  // the page's
  tls_server* tls = nullptr;    // set before SetUp: the page's port speaks TLS

  void SetUp() override {
    char pattern[] = "/tmp/tessera-listener-XXXXXX";
    root = mkdtemp(pattern);
    std::ofstream(root / "index.html") << "the page";
    handed.establish = false;
    handed.speak = false;
    ASSERT_TRUE(listener_start({"127.0.0.1", vnc_port, port, root.string(), keep_connection, tls}));
  }
  void TearDown() override {
    listener_stop();
    tls_server_free(tls);
    EXPECT_EQ(handed.running, 0) << "listener_stop returned before a handler did";
    for (int fd : take_vnc()) close(fd);
    std::filesystem::remove_all(root);
  }
  static std::vector<int> take_vnc() {
    std::lock_guard<std::mutex> lock(handed.mutex);
    std::vector<int> taken;
    taken.swap(handed.fds);
    return taken;
  }
  // The connections handed to the VNC server within a few seconds.
  std::vector<int> wait_for_vnc() {
    std::unique_lock<std::mutex> lock(handed.mutex);
    handed.changed.wait_for(lock, 3s, [] { return !handed.fds.empty(); });
    std::vector<int> taken;
    taken.swap(handed.fds);
    return taken;
  }
};

TEST_F(Listener, AnswersAPageRequest) {
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string response = read_all(fd);
  close(fd);
  EXPECT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response;
  EXPECT_EQ(response.substr(response.size() - 8), "the page");
  EXPECT_TRUE(take_vnc().empty());
}

TEST_F(Listener, AnswersARequestThatComesInParts) {
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  send_text(fd, "GET /index.html HT");
  std::this_thread::sleep_for(50ms);
  send_text(fd, "TP/1.1\r\n\r\n");
  std::string response = read_all(fd);
  close(fd);
  EXPECT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response;
}

// A connection opened ahead of use (browsers do) holds up no page request.
TEST_F(Listener, SilentConnectionHoldsUpNoPageRequest) {
  int silent = connect_to(port);
  ASSERT_GE(silent, 0);
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(fd).rfind("HTTP/1.0 200 OK", 0), 0u);
  EXPECT_TRUE(take_vnc().empty()) << "the page waited for the silent connection";
  close(fd);
  close(silent);
}

// The VNC server must read the handshake itself: the listener only looked at it.
TEST_F(Listener, HandsAWebSocketToTheVncServerUnread) {
  const std::string handshake =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  send_text(fd, handshake);
  std::vector<int> taken = wait_for_vnc();
  ASSERT_EQ(taken.size(), 1u);
  std::string seen(handshake.size(), '\0');
  EXPECT_EQ(recv(taken[0], seen.data(), seen.size(), MSG_WAITALL), ssize_t(handshake.size()));
  EXPECT_EQ(seen, handshake);
  close(taken[0]);
  close(fd);
}

// A VNC viewer says nothing until the server greets it: the VNC port hands it on at once.
TEST_F(Listener, HandsAConnectionOnTheVncPortToTheVncServerAtOnce) {
  auto start = std::chrono::steady_clock::now();
  int fd = connect_to(vnc_port);
  ASSERT_GE(fd, 0);
  std::vector<int> taken = wait_for_vnc();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the VNC port waited for silence";
  close(taken[0]);
  close(fd);
}

// On the page's port silence is a browser's connection opened ahead of use, never a viewer.
TEST_F(Listener, KeepsASilentConnectionOnThePagePortFromTheVncServer) {
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(wait_for_vnc().empty());
  EXPECT_FALSE(closed_within(fd, 0));
  close(fd);
}

// Only a page request or a WebSocket may come first on the page's port: anything else ends the
// connection unread.
TEST_F(Listener, ClosesAConnectionThatSpeaksFirstWithoutARequest) {
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  send_text(fd, "RFB 003.008\n");
  EXPECT_TRUE(closed_within(fd, 2000));
  EXPECT_TRUE(take_vnc().empty());
  close(fd);
}

std::vector<int> connect_many(uint16_t port, int count) {
  std::vector<int> fds;
  for (int i = 0; i < count; i++) fds.push_back(connect_to(port));
  return fds;
}

void close_all(const std::vector<int>& fds) {
  for (int fd : fds) close(fd);
}

// One more connection is closed at once while every viewer keeps its place; then all close.
void extra_closed_viewers_kept(uint16_t port, const std::vector<int>& viewers) {
  int extra = connect_to(port);
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(closed_within(extra, 2000));
  for (int fd : viewers) EXPECT_FALSE(closed_within(fd, 0));
  close(extra);
  close_all(viewers);
}

// Silent connections from one address cannot keep a viewer from that address out: the newest
// takes the place of the address's oldest, on either port.
TEST_F(Listener, ANewConnectionTakesThePlaceOfItsAddresssOldestSilentOne) {
  std::vector<int> idle = connect_many(port, LISTENER_HANDSHAKES_PER_ADDRESS);
  std::this_thread::sleep_for(100ms);  // all of them accepted before the next one
  int newest = connect_to(port);
  ASSERT_GE(newest, 0);
  EXPECT_TRUE(closed_within(idle[0], 2000));
  EXPECT_FALSE(closed_within(idle[1], 0));
  send_text(newest, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(newest).rfind("HTTP/1.0 200 OK", 0), 0u);
  close(newest);
  close_all(idle);
}

// Another address's handshakes are not its business: it keeps its places.
TEST_F(Listener, ChurnFromOneAddressLeavesAnothersConnectionsAlone) {
  int other = connect_from(port, "127.0.0.2");
  ASSERT_GE(other, 0);
  std::vector<int> churn = connect_many(port, 3 * LISTENER_HANDSHAKES_PER_ADDRESS);
  // The listener accepts them one by one (slowly under a sanitizer): the excess is closed soon.
  auto open = [&] {
    return std::count_if(churn.begin(), churn.end(), [](int fd) { return !closed_within(fd, 0); });
  };
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (open() > LISTENER_HANDSHAKES_PER_ADDRESS && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(open(), LISTENER_HANDSHAKES_PER_ADDRESS);
  EXPECT_FALSE(closed_within(other, 0));
  close(other);
  close_all(churn);
}

// A viewer that answered the greeting is never closed for a newer connection: the newer one is.
TEST_F(Listener, NeverClosesAConnectionThatHasSpokenForANewOne) {
  handed.speak = true;
  std::vector<int> viewers = connect_many(vnc_port, LISTENER_HANDSHAKES_PER_ADDRESS);
  {
    std::unique_lock<std::mutex> lock(handed.mutex);
    ASSERT_TRUE(handed.changed.wait_for(
        lock, 5s, [] { return handed.running == LISTENER_HANDSHAKES_PER_ADDRESS; }));
  }
  extra_closed_viewers_kept(vnc_port, viewers);
}

// From many addresses, all places taken: the oldest silent connection makes room.
TEST_F(Listener, ANewConnectionTakesThePlaceOfTheOldestSilentOneWhenAllAreTaken) {
  std::vector<int> idle;
  for (int i = 0; i < LISTENER_CONNECTION_LIMIT; i++) {
    std::string source = "127.0.1." + std::to_string(1 + i);
    idle.push_back(connect_from(port, source.c_str()));
    ASSERT_GE(idle.back(), 0);
  }
  std::this_thread::sleep_for(100ms);
  int newest = connect_from(port, "127.0.2.1");
  ASSERT_GE(newest, 0);
  EXPECT_TRUE(closed_within(idle[0], 2000));
  EXPECT_FALSE(closed_within(idle[1], 0));
  EXPECT_FALSE(closed_within(newest, 0));
  close(newest);
  close_all(idle);
}

TEST_F(Listener, WhenEveryPlaceHoldsAViewerANewConnectionIsClosedAtOnce) {
  handed.establish = true;
  // One at a time: a viewer is established only once its handler ran.
  std::vector<int> viewers;
  for (int i = 1; i <= LISTENER_CONNECTION_LIMIT; i++) {
    viewers.push_back(connect_to(vnc_port));
    std::unique_lock<std::mutex> lock(handed.mutex);
    ASSERT_TRUE(handed.changed.wait_for(lock, 5s, [i] { return handed.running == i; }));
  }
  extra_closed_viewers_kept(vnc_port, viewers);
}

// A self-signed certificate for "localhost" and its key, made with GnuTLS, as PEM files.
void write_self_signed(const std::string& cert_file, const std::string& key_file) {
  gnutls_x509_privkey_t key;
  gnutls_x509_crt_t cert;
  gnutls_x509_privkey_init(&key);
  gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA,
                               GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
  gnutls_x509_crt_init(&cert);
  gnutls_x509_crt_set_version(cert, 3);
  unsigned char serial = 1;
  gnutls_x509_crt_set_serial(cert, &serial, 1);
  time_t now = time(nullptr);
  gnutls_x509_crt_set_activation_time(cert, now - 3600);
  gnutls_x509_crt_set_expiration_time(cert, now + 3600);
  gnutls_x509_crt_set_dn(cert, "CN=localhost", nullptr);
  gnutls_x509_crt_set_key(cert, key);
  gnutls_x509_crt_sign2(cert, cert, key, GNUTLS_DIG_SHA256, 0);
  gnutls_datum_t pem;
  gnutls_x509_crt_export2(cert, GNUTLS_X509_FMT_PEM, &pem);
  std::ofstream(cert_file).write(reinterpret_cast<const char*>(pem.data), pem.size);
  gnutls_free(pem.data);
  gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &pem);
  std::ofstream(key_file).write(reinterpret_cast<const char*>(pem.data), pem.size);
  gnutls_free(pem.data);
  gnutls_x509_crt_deinit(cert);
  gnutls_x509_privkey_deinit(key);
}

// A TLS client that trusts any certificate (the test's own is self-signed).
struct tls_client {
  int fd = -1;
  gnutls_session_t session = nullptr;
  gnutls_certificate_credentials_t credentials = nullptr;

  bool connect(uint16_t port) {
    fd = connect_to(port);
    if (fd < 0) return false;
    gnutls_certificate_allocate_credentials(&credentials);
    gnutls_init(&session, GNUTLS_CLIENT);
    gnutls_set_default_priority(session);
    gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
    gnutls_transport_set_int(session, fd);
    gnutls_handshake_set_timeout(session, 5000);
    return gnutls_handshake(session) == 0;
  }
  bool send(const std::string& text) {
    return gnutls_record_send(session, text.data(), text.size()) == ssize_t(text.size());
  }
  // What the server sends within two seconds, until it closes.
  std::string receive(size_t at_most) {
    std::string text;
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    while (text.size() < at_most &&
           (gnutls_record_check_pending(session) > 0 || poll(&ready, 1, 2000) > 0)) {
      ssize_t count = gnutls_record_recv(session, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, size_t(count));
    }
    return text;
  }
  ~tls_client() {
    if (session) gnutls_deinit(session);
    if (credentials) gnutls_certificate_free_credentials(credentials);
    if (fd >= 0) close(fd);
  }
};

struct ListenerTls : Listener {
  void SetUp() override {
    std::string base = "/tmp/tessera-listener-tls-" + std::to_string(getpid());
    write_self_signed(base + "-cert.pem", base + "-key.pem");
    std::string error;
    tls = tls_server_load(base + "-cert.pem", base + "-key.pem", error);
    std::filesystem::remove(base + "-cert.pem");
    std::filesystem::remove(base + "-key.pem");
    ASSERT_NE(tls, nullptr) << error;
    Listener::SetUp();
  }
};

TEST_F(ListenerTls, AnswersAPageRequestOverTls) {
  tls_client client;
  ASSERT_TRUE(client.connect(port));
  ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  std::string response = client.receive(1 << 16);
  EXPECT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response;
  EXPECT_EQ(response.substr(response.size() - 8), "the page");
}

// The VNC server reads a WebSocket that came over TLS as plain bytes, the request first, and
// what it writes reaches the client encrypted.
TEST_F(ListenerTls, RelaysAWebSocketToTheVncServer) {
  const std::string handshake =
      "GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
  tls_client client;
  ASSERT_TRUE(client.connect(port));
  ASSERT_TRUE(client.send(handshake));
  std::vector<int> taken = wait_for_vnc();
  ASSERT_EQ(taken.size(), 1u);
  std::string seen(handshake.size(), '\0');
  EXPECT_EQ(recv(taken[0], seen.data(), seen.size(), MSG_WAITALL), ssize_t(handshake.size()));
  EXPECT_EQ(seen, handshake);
  const std::string answer = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
  ASSERT_EQ(send(taken[0], answer.data(), answer.size(), MSG_NOSIGNAL), ssize_t(answer.size()));
  EXPECT_EQ(client.receive(answer.size()), answer);
  ASSERT_TRUE(client.send("more"));
  char more[4];
  EXPECT_EQ(recv(taken[0], more, sizeof more, MSG_WAITALL), 4);
  close(taken[0]);
}

// The page's port speaks TLS only: a plain request is not answered.
TEST_F(ListenerTls, RefusesPlainHttp) {
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(fd).find("200 OK"), std::string::npos);
  EXPECT_TRUE(take_vnc().empty());
  close(fd);
}

TEST(TlsServerLoad, NamesTheFileThatCannotBeUsed) {
  std::string garbage = "/tmp/tessera-tls-garbage-" + std::to_string(getpid());
  std::ofstream(garbage) << "not a certificate";
  const struct {
    std::string cert, key;
    const char* says;
  } cases[] = {{"/nonexistent.pem", garbage, "certificate /nonexistent.pem cannot be read"},
               {garbage, "/nonexistent.pem", "key /nonexistent.pem cannot be read"},
               {garbage, garbage, "cannot be used"},
               {"/dev/zero", garbage, "is not a regular file"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(tls_server_load(c.cert, c.key, error), nullptr);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::filesystem::remove(garbage);
}

// Descriptors to fill the table up to `below` (exclusive) under a raised soft limit; restores
// the limit when destroyed. Empty when the hard limit does not allow it.
struct descriptor_filler {
  rlimit saved{};
  std::vector<int> fds;
  bool raised = false;
  explicit descriptor_filler(rlim_t limit) {
    getrlimit(RLIMIT_NOFILE, &saved);
    if (saved.rlim_max < limit) return;
    rlimit wanted{limit, saved.rlim_max};
    raised = setrlimit(RLIMIT_NOFILE, &wanted) == 0;
  }
  void fill_below(int below) {
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) {
      fds.push_back(fd);
      if (fd >= below - 1) break;
    }
  }
  ~descriptor_filler() {
    close_all(fds);
    if (raised) setrlimit(RLIMIT_NOFILE, &saved);
  }
};

// The VNC library waits on its sockets with select: a connection whose descriptor select cannot
// take is closed at once instead of crashing the program.
TEST_F(Listener, ClosesAConnectionBeyondFdSetsize) {
  descriptor_filler filler(FD_SETSIZE + 64);
  if (!filler.raised) GTEST_SKIP() << "the descriptor limit cannot be raised past FD_SETSIZE";
  filler.fill_below(FD_SETSIZE);
  int fd = connect_to(port);  // its own descriptor is FD_SETSIZE, the server's above
  ASSERT_GE(fd, FD_SETSIZE);
  EXPECT_TRUE(closed_within(fd, 2000));
  EXPECT_TRUE(take_vnc().empty());
  close(fd);
}

// Out of descriptors, accept fails for as long as the connection waits: the listener must pause
// between tries, not spin on them.
TEST_F(Listener, BacksOffWhileAcceptFails) {
  int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  descriptor_filler filler(0);
  filler.fill_below(1 << 20);  // every descriptor the limit allows
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(500ms);
  getrusage(RUSAGE_SELF, &after);
  auto busy_us = [](const rusage& r) {
    return int64_t(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec +
           r.ru_stime.tv_usec;
  };
  EXPECT_LT(busy_us(after) - busy_us(before), 200000) << "the accept thread spins";
  close(client);
}

TEST_F(Listener, ListensOnItsAddressOnly) {
  for (uint16_t p : {vnc_port, port}) {
    int other = connect_to(p, "127.0.0.2");  // loopback too, but not the address given
    EXPECT_LT(other, 0);
    if (other >= 0) close(other);
  }
}

TEST_F(Listener, OneListenerPerProcess) {
  EXPECT_FALSE(
      listener_start({"127.0.0.1", free_port(), free_port(), root.string(), keep_connection}));
  int fd = connect_to(port);  // the first one goes on
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(fd).rfind("HTTP/1.0 200 OK", 0), 0u);
  close(fd);
}

// Either port taken: nothing listens, and the other port is free again.
TEST(ListenerStart, FailsOnAPortInUse) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  uint16_t taken = ntohs(address.sin_port), other = free_port();
  EXPECT_FALSE(listener_start({"127.0.0.1", taken, other, "/tmp", keep_connection}));
  EXPECT_FALSE(listener_start({"127.0.0.1", other, taken, "/tmp", keep_connection}));
  EXPECT_LT(connect_to(other), 0);
  close(fd);
  listener_stop();
}

TEST(ListenerUrl, PutsIpv6AddressesInBracketsAndSaysHttpsWithTls) {
  EXPECT_EQ(listener_url("127.0.0.1", 5800, false), "http://127.0.0.1:5800/");
  EXPECT_EQ(listener_url("::1", 5801, false), "http://[::1]:5801/");
  EXPECT_EQ(listener_url("localhost", 6080, true), "https://localhost:6080/");
}

TEST(ListenerLoopback, TellsLoopbackAddressesFromOthers) {
  const struct {
    const char* address;
    bool loopback;
  } cases[] = {{"127.0.0.1", true},    {"127.1.2.3", true}, {"::1", true},
               {"localhost", true},    {"0.0.0.0", false},  {"::", false},
               {"192.168.1.5", false}, {"10.0.0.1", false}, {"no such host.invalid", false}};
  for (const auto& c : cases) EXPECT_EQ(listener_is_loopback(c.address), c.loopback) << c.address;
}

}  // namespace
