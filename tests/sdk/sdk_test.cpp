// The client API over a fake binding: what it hands the hooks and what it makes of their answers
// and of the kernel's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "interface/element.h"
#include "kernel/abi.h"
#include "sdk/client_binding.h"
#include "service/hooks.h"

using namespace tessera;

namespace {

struct fake_kernel {
  kernel_interface table{};
  std::string create_text;  // the interface text as the create hook received it
  uint64_t create_properties = 0;
  bool create_fails = false;
  std::vector<std::vector<uint8_t>> renames;  // the rename buffers, up to the byte after the name
  std::vector<uint64_t> flushes;
  std::deque<std::vector<uint8_t>> mailbox;
  std::vector<std::string> execs;
};

fake_kernel* fake;
uint32_t fake_pixels[16];

void fake_create(client_descriptor* d) {
  fake->create_properties = d->properties;
  if (d->properties) {
    char* text = reinterpret_cast<char*>(d->properties);
    fake->create_text = text;
    text[0] = 'X';  // the system squeezes the text in place
  }
  if (fake->create_fails) return;
  d->base_address = reinterpret_cast<uint64_t>(fake_pixels);
  d->id = 42;
  if (d->properties) {
    d->width += 2;
    d->height += 2;
  }
}

void fake_rename(uint64_t, uint8_t* name, uint64_t length) {
  fake->renames.emplace_back(name, name + length + 1);
  name[length] = 0;
}

void fake_flush(uint64_t id) {
  fake->flushes.push_back(id);
}

// Knows one program, "gradient", which it starts as task 9.
uint64_t fake_exec(const char* name, uint64_t length, uint64_t, uint64_t) {
  fake->execs.emplace_back(name, length);
  return fake->execs.back() == "gradient" ? 9 : 0;
}

client_wait_result fake_wait(uint8_t* message, uint64_t) {
  if (fake->mailbox.empty()) return CLIENT_WAIT_TIMEOUT;
  std::memcpy(message, fake->mailbox.front().data(), 64);
  fake->mailbox.pop_front();
  return CLIENT_WAIT_MESSAGE;
}

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_state = fake_kernel{};
    fake = &kernel_state;
    fake->table.hook_create = fake_create;
    fake->table.hook_rename = fake_rename;
    fake->table.hook_flush = fake_flush;
    fake->table.exec = fake_exec;
    binding = client_binding{&fake->table, fake_wait};
  }
  // Runs `body` as a program on this thread.
  void run(void (*body)()) { client_run(&binding, body); }

  fake_kernel kernel_state;
  client_binding binding;
};

client_window window_seen;
bool created;

TEST_F(SdkTest, WindowsHaveTheirFullSizeWithAndWithoutInterface) {
  run([] { created = client_window_create(&window_seen, 30, 20, nullptr); });
  EXPECT_TRUE(created);
  EXPECT_EQ(fake->create_properties, 0u);
  EXPECT_EQ(window_seen.width, 32);
  EXPECT_EQ(window_seen.height, 22);
  EXPECT_EQ(window_seen.id, 42u);
  EXPECT_EQ(window_seen.pixels, fake_pixels);
  run([] { created = client_window_create(&window_seen, 30, 20, R"({"header":"A"})"); });
  EXPECT_EQ(window_seen.width, 32);
  EXPECT_EQ(window_seen.height, 22);
}

const char* const INTERFACE_TEXT = R"({"header":"Keep"})";

TEST_F(SdkTest, TheInterfaceTextIsACopy) {
  run([] { client_window_create(&window_seen, 10, 10, INTERFACE_TEXT); });
  EXPECT_EQ(fake->create_text, INTERFACE_TEXT);
  EXPECT_NE(fake->create_properties, reinterpret_cast<uint64_t>(INTERFACE_TEXT));
  EXPECT_EQ(INTERFACE_TEXT[0], '{');
}

TEST_F(SdkTest, WithoutTheSystemsHooksWindowCallsDoNothing) {
  fake->table.hook_create = nullptr;
  fake->table.hook_rename = nullptr;
  fake->table.hook_flush = nullptr;
  run([] {
    created = client_window_create(&window_seen, 10, 10, nullptr);
    client_window_flush(&window_seen);
    client_window_rename(&window_seen, "x", 1);
  });
  EXPECT_FALSE(created);
  EXPECT_EQ(window_seen.id, 0u);
}

// A thread the program started itself has no binding: its calls fail instead of crashing.
TEST_F(SdkTest, CallsFromAThreadThatIsNoProgramsDoNothing) {
  client_message message{};
  created = client_window_create(&window_seen, 10, 10, nullptr);
  client_window_flush(&window_seen);
  client_window_rename(&window_seen, "x", 1);
  EXPECT_FALSE(created);
  EXPECT_EQ(client_wait(&message, 0), CLIENT_WAIT_ENDING);
  EXPECT_EQ(client_time_ms(), 0u);
  EXPECT_TRUE(fake->flushes.empty());
  EXPECT_TRUE(fake->renames.empty());
}

TEST_F(SdkTest, AFailedCreateZeroesTheWindow) {
  fake->create_fails = true;
  window_seen = client_window{fake_pixels, 5, 5, 9};
  run([] { created = client_window_create(&window_seen, 10, 10, nullptr); });
  EXPECT_FALSE(created);
  EXPECT_EQ(window_seen.pixels, nullptr);
  EXPECT_EQ(window_seen.id, 0u);
  EXPECT_EQ(window_seen.width, 0);
}

// The rename hook writes a zero after the name it stored: the SDK's buffer has room for it, and
// a name longer than the system keeps is cut before the hook sees it.
TEST_F(SdkTest, RenamesGoThroughABufferWithRoomForTheEndByte) {
  static const std::string long_name(40, 'n');
  run([] {
    client_window window{fake_pixels, 4, 4, 7};
    client_window_rename(&window, "Name", 4);
    client_window_rename(&window, long_name.data(), long_name.size());
    client_window_flush(&window);
  });
  ASSERT_EQ(fake->renames.size(), 2u);
  EXPECT_EQ(fake->renames[0], (std::vector<uint8_t>{'N', 'a', 'm', 'e', 0}));
  EXPECT_EQ(fake->renames[1].size(), CLIENT_NAME_CAPACITY + 1);
  EXPECT_EQ(fake->flushes, std::vector<uint64_t>{7});
}

client_message messages_seen[3];
client_wait_result results_seen[3];

// A message record as the mailbox holds it: its 64 bytes.
template <class MESSAGE>
std::vector<uint8_t> raw_of(const MESSAGE& message) {
  static_assert(sizeof message == 64);
  std::vector<uint8_t> raw(64, 0);
  std::memcpy(raw.data(), &message, 64);
  return raw;
}

TEST_F(SdkTest, KeyMessagesAreDecoded) {
  key_message key{};
  key.type = MESSAGE_TYPE_KEY;
  key.key = 0x0141;
  std::vector<uint8_t> raw = raw_of(key);
  fake->mailbox.push_back(raw);
  std::vector<uint8_t> other(64, 0);
  other[24] = 5;
  other[25] = 0x41;
  fake->mailbox.push_back(other);
  run([] {
    for (int i = 0; i < 3; i++) results_seen[i] = client_wait(&messages_seen[i], 10);
  });
  EXPECT_EQ(results_seen[0], CLIENT_WAIT_MESSAGE);
  EXPECT_EQ(messages_seen[0].type, CLIENT_MESSAGE_KEY);
  EXPECT_EQ(messages_seen[0].key, 0x0141);
  EXPECT_EQ(std::vector<uint8_t>(messages_seen[0].raw, messages_seen[0].raw + 64), raw);
  EXPECT_EQ(results_seen[1], CLIENT_WAIT_MESSAGE);
  EXPECT_EQ(messages_seen[1].type, 5);
  EXPECT_EQ(messages_seen[1].key, 0);  // only key messages carry a key
  EXPECT_EQ(results_seen[2], CLIENT_WAIT_TIMEOUT);
}

// An element message gives its element's id (signed) and kind; other messages give neither.
TEST_F(SdkTest, ElementMessagesAreDecoded) {
  element_message element{};
  element.type = MESSAGE_TYPE_ELEMENT;
  element.element_id = -2;
  element.element_type = ELEMENT_TYPE_SUBMENU_OPTION;
  std::vector<uint8_t> raw = raw_of(element);
  fake->mailbox.push_back(raw);
  key_message key{};
  key.type = MESSAGE_TYPE_KEY;
  key.key = 0x0803;
  std::vector<uint8_t> key_raw = raw_of(key);
  fake->mailbox.push_back(key_raw);
  run([] {
    for (int i = 0; i < 2; i++) results_seen[i] = client_wait(&messages_seen[i], 10);
  });
  EXPECT_EQ(messages_seen[0].type, CLIENT_MESSAGE_ELEMENT);
  EXPECT_EQ(messages_seen[0].element, -2);
  EXPECT_EQ(messages_seen[0].element_type, CLIENT_ELEMENT_SUBMENU_OPTION);
  EXPECT_EQ(messages_seen[0].key, 0);
  EXPECT_EQ(messages_seen[1].key, 0x0803);
  EXPECT_EQ(messages_seen[1].element, 0);
  EXPECT_EQ(messages_seen[1].element_type, 0);
}

uint64_t tasks_started[2];

TEST_F(SdkTest, ExecStartsAProgramByNameThroughTheKernel) {
  run([] {
    tasks_started[0] = client_exec("gradient");
    tasks_started[1] = client_exec("nothing");
  });
  EXPECT_EQ(tasks_started[0], 9u);
  EXPECT_EQ(tasks_started[1], 0u);
  EXPECT_EQ(fake->execs, (std::vector<std::string>{"gradient", "nothing"}));
  EXPECT_EQ(client_exec("gradient"), 0u);  // no program's thread: nothing is started
  EXPECT_EQ(fake->execs.size(), 2u);
}

bool after_exit;
bool unwound;

TEST_F(SdkTest, ExitReturnsFromTheProgramAndUnwindsIt) {
  after_exit = false;
  unwound = false;
  run([] {
    struct mark {
      ~mark() { unwound = true; }
    } m;
    client_exit();
    after_exit = true;
  });
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(after_exit);
}

}  // namespace
