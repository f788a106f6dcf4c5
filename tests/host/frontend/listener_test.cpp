#include "host/frontend/listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A port nobody listens on right now.
uint16_t free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

int connect_to(const char* ip, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, ip, &address.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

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

struct Listener : ::testing::Test {
  std::filesystem::path root;
  uint16_t port = free_port();

  void SetUp() override {
    char pattern[] = "/tmp/tessera-listener-XXXXXX";
    root = mkdtemp(pattern);
    std::ofstream(root / "index.html") << "the page";
    ASSERT_TRUE(listener_start("127.0.0.1", port, root.string()));
  }
  void TearDown() override {
    listener_stop();
    std::filesystem::remove_all(root);
  }
  // The connections handed to the VNC server within a few seconds.
  std::vector<int> wait_for_vnc() {
    for (int i = 0; i < 300; i++) {
      std::vector<int> taken = listener_take_vnc();
      if (!taken.empty()) return taken;
      std::this_thread::sleep_for(10ms);
    }
    return {};
  }
};

TEST_F(Listener, AnswersAPageRequest) {
  int fd = connect_to("127.0.0.1", port);
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string response = read_all(fd);
  close(fd);
  EXPECT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response;
  EXPECT_EQ(response.substr(response.size() - 8), "the page");
  EXPECT_TRUE(listener_take_vnc().empty());
}

TEST_F(Listener, AnswersARequestThatComesInParts) {
  int fd = connect_to("127.0.0.1", port);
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
  int silent = connect_to("127.0.0.1", port);
  ASSERT_GE(silent, 0);
  int fd = connect_to("127.0.0.1", port);
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(fd).rfind("HTTP/1.0 200 OK", 0), 0u);
  EXPECT_TRUE(listener_take_vnc().empty()) << "the page waited for the silent connection";
  close(fd);
  close(silent);
}

// The VNC server must read the handshake itself: the listener only looked at it.
TEST_F(Listener, HandsAWebSocketToTheVncServerUnread) {
  const std::string handshake =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
  int fd = connect_to("127.0.0.1", port);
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

// A VNC viewer says nothing until the server greets it.
TEST_F(Listener, HandsASilentClientToTheVncServer) {
  int fd = connect_to("127.0.0.1", port);
  ASSERT_GE(fd, 0);
  std::vector<int> taken = wait_for_vnc();
  ASSERT_EQ(taken.size(), 1u);
  close(taken[0]);
  close(fd);
}

TEST_F(Listener, ListensOnItsAddressOnly) {
  int other = connect_to("127.0.0.2", port);  // loopback too, but not the address given
  EXPECT_LT(other, 0);
  if (other >= 0) close(other);
}

TEST_F(Listener, OneListenerPerProcess) {
  EXPECT_FALSE(listener_start("127.0.0.1", free_port(), root.string()));
  int fd = connect_to("127.0.0.1", port);  // the first one goes on
  ASSERT_GE(fd, 0);
  send_text(fd, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(fd).rfind("HTTP/1.0 200 OK", 0), 0u);
  close(fd);
}

TEST(ListenerStart, FailsOnAPortInUse) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  EXPECT_FALSE(listener_start("127.0.0.1", ntohs(address.sin_port), "/tmp"));
  close(fd);
  listener_stop();
}

TEST(ListenerUrl, PutsIpv6AddressesInBrackets) {
  EXPECT_EQ(listener_url("127.0.0.1", 5900), "http://127.0.0.1:5900/");
  EXPECT_EQ(listener_url("::1", 5901), "http://[::1]:5901/");
}

}  // namespace
