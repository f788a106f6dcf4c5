// Passwords from files and the environment, the listen rule, and the deferral of addresses that
// keep failing.
#include "host/frontend/vnc_auth.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;

// Writes `text` to a file named after this process, so test runs side by side do not share it; the
// caller unlinks it. The temporary stream closes at the end of its statement, so the text is on
// file before chmod sets the exact mode, whatever the umask.
std::string password_file(const char* name, const char* text, mode_t mode) {
  std::string path = std::string("/tmp/tessera-auth-") + std::to_string(getpid()) + "-" + name;
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
  return path;
}

TEST(VncAuth, ReadsTheFirstLineOfAPrivateFile) {
  host_options options;
  // The password must end before the carriage return, and the second line must play no part.
  options.vnc_password_file = password_file("full", "s3cret\r\nignored\n", 0600);
  // A last line without a newline still counts, and a file its owner can only read is private
  // enough.
  options.vnc_view_password_file = password_file("view", "watch", 0400);
  vnc_auth auth;
  std::string error;
  ASSERT_TRUE(vnc_auth_setup(options, true, nullptr, &auth, error)) << error;
  EXPECT_EQ(auth.full, "s3cret");
  EXPECT_EQ(auth.view, "watch");
  EXPECT_TRUE(auth.required());
  unlink(options.vnc_password_file.c_str());
  unlink(options.vnc_view_password_file.c_str());
}

// One reader beyond the owner is enough to refuse: 0640 fails like 0644. An empty first line is an
// error even when a second line has text, so the reader must not skip ahead.
TEST(VncAuth, RefusesFilesOthersCanReadAndEmptyPasswords) {
  const struct {
    const char* text;
    mode_t mode;
    const char* says;
  } cases[] = {{"s3cret\n", 0644, "chmod 600"},
               {"s3cret\n", 0640, "chmod 600"},
               {"\nsecond line\n", 0600, "no password on its first line"},
               {"", 0600, "no password on its first line"}};
  for (const auto& c : cases) {
    host_options options;
    options.vnc_password_file = password_file("bad", c.text, c.mode);
    vnc_auth auth;
    std::string error;
    EXPECT_FALSE(vnc_auth_setup(options, true, nullptr, &auth, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    unlink(options.vnc_password_file.c_str());
  }
}

TEST(VncAuth, TheViewOnlyPasswordMustDiffer) {
  host_options options;
  options.vnc_view_password_file = password_file("same", "same\n", 0600);
  vnc_auth auth;
  std::string error;
  // The full password comes in as an argument and the view-only one from a file, so the two are
  // compared after the file's newline is dropped.
  EXPECT_FALSE(vnc_auth_setup(options, true, "same", &auth, error));
  unlink(options.vnc_view_password_file.c_str());
}

TEST(VncAuth, OffLoopbackNeedsAPasswordOrInsecure) {
  host_options options;
  // The three setups below share one options object and differ only in the password argument and
  // vnc_insecure. A password starts it without a warning; the insecure option starts it with one.
  options.vnc_listen = "0.0.0.0";
  vnc_auth auth;
  std::string error;
  EXPECT_FALSE(vnc_auth_setup(options, false, nullptr, &auth, error));
  EXPECT_NE(error.find("TESSERA_VNC_PASSWORD"), std::string::npos) << error;
  EXPECT_TRUE(vnc_auth_setup(options, false, "s3cret", &auth, error));
  EXPECT_TRUE(auth.warning.empty());
  options.vnc_insecure = true;
  EXPECT_TRUE(vnc_auth_setup(options, false, nullptr, &auth, error));
  EXPECT_NE(auth.warning.find("anyone who can reach it"), std::string::npos);
}

// Free failures, then a wait that doubles up to its cap; a right password or an hour forgets.
TEST(VncAuth, DefersAnAddressThatKeepsFailing) {
  vnc_auth_failures failures;
  auto now = std::chrono::steady_clock::now();
  // Entry i is the wait after i failures, because each round asks before it notes its own failure.
  // Failures 0 to 2 cost nothing, the third brings 1000 ms, then 2000 and 4000, and the sixth and
  // seventh both give 8000, the cap.
  const uint32_t expected[] = {0, 0, 0, 1000, 2000, 4000, 8000, 8000};
  for (uint32_t wait : expected) {
    // `now` stands still through the loop, so each answer is the full wait with no time already
    // served.
    EXPECT_EQ(vnc_auth_defer_ms(&failures, "10.0.0.1", now), wait);
    vnc_auth_note(&failures, "10.0.0.1", false, now);
  }
  // Failures count per address, so a neighbour starts with none.
  EXPECT_EQ(vnc_auth_defer_ms(&failures, "10.0.0.2", now), 0u);
  // Time is passed in, so the test can step past the forgetting period without sleeping.
  EXPECT_EQ(vnc_auth_defer_ms(&failures, "10.0.0.1", now + VNC_AUTH_FORGET_AFTER + 1s), 0u);
  vnc_auth_note(&failures, "10.0.0.1", true, now);
  EXPECT_EQ(vnc_auth_defer_ms(&failures, "10.0.0.1", now), 0u);
}

TEST(VncAuth, RemembersABoundedNumberOfAddresses) {
  vnc_auth_failures failures;
  auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < VNC_AUTH_ADDRESSES_MAX + 10; i++) {
    // Each address fails one second after the one before it, which makes a0 clearly the oldest.
    // Ten more than the limit are noted, so the table must drop old entries to make room, a0 among
    // them.
    vnc_auth_note(&failures, "a" + std::to_string(i), false, now + std::chrono::seconds(i));
  }
  EXPECT_EQ(failures.by_address.size(), VNC_AUTH_ADDRESSES_MAX);
  EXPECT_EQ(failures.by_address.count("a0"), 0u);
}

}  // namespace
