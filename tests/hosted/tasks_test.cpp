// The kernel table as a whole: tasks and their records, mailboxes, the end of a task, exec of
// registered programs, the key queue and the input fields.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "hosted/kernel.h"

using namespace tessera;

namespace {

// The ids that the release hook receives, in order. The list outlives a single test, so SetUp
// empties it.
std::vector<uint64_t> released;
void record_release(uint64_t task) {
  released.push_back(task);
}

// Gives each test a newly started kernel table, with the test's own thread as the system task. A
// test that binds its thread to another task binds it back before it ends, so that the stop runs
// as the system task again.
class KernelTable : public ::testing::Test {
 protected:
  void SetUp() override {
    host_kernel_config config;
    config.width = 64;
    config.height = 64;
    config.virtual_time = true;
    table = host_kernel_start(config);
    ASSERT_NE(table, nullptr);
    released.clear();
    table->hook_release_task = record_release;
  }
  void TearDown() override { host_kernel_stop(); }
  kernel_interface* table = nullptr;
};

uint64_t space_of(const uint8_t* record) {
  uint64_t space;
  // The record is a plain byte pointer, so the 8 bytes are copied out rather than read through a
  // cast pointer.
  std::memcpy(&space, record + TASK_RECORD_SPACE_OFFSET, sizeof space);
  return space;
}

TEST_F(KernelTable, TheStartingThreadIsTheSystemTask) {
  EXPECT_EQ(table->task_id_current(), HOST_SYSTEM_TASK);
  uint8_t* record = table->task_current();
  EXPECT_EQ(space_of(record), HOST_SYSTEM_TASK);
  EXPECT_TRUE(record[TASK_RECORD_FLAGS_OFFSET] & TASK_RECORD_FLAG_SHARED_SPACE);
  EXPECT_EQ(table->task_count, 1u);
  // 64 pixels of 4 bytes each.
  EXPECT_EQ(table->framebuffer_scanline_byte, 256u);
  EXPECT_EQ(host_memory_pages_in_use(), 0u);
}

TEST_F(KernelTable, AClientTaskHasItsOwnRecord) {
  uint64_t task = host_task_add();
  EXPECT_EQ(table->task_count, 2u);
  // From here the calling thread counts as the client, which is what task_id_current and
  // task_current answer by.
  host_task_bind_thread(task);
  EXPECT_EQ(table->task_id_current(), task);
  uint8_t* record = table->task_current();
  EXPECT_EQ(space_of(record), task);
  EXPECT_EQ(record[TASK_RECORD_FLAGS_OFFSET], 0);
  host_task_bind_thread(HOST_SYSTEM_TASK);
}

TEST_F(KernelTable, MessagesWaitInABoundedMailbox) {
  uint64_t task = host_task_add();
  uint8_t message[HOST_MESSAGE_BYTES];
  // Three messages more than fit. The newest are the ones lost: the loop below finds 0 up to
  // capacity - 1 in order. The same buffer is refilled for each send, so the mailbox must hold
  // copies.
  for (uint64_t i = 0; i < HOST_MAILBOX_CAPACITY + 3; i++) {
    std::memset(message, int(i), sizeof message);
    table->ipc_send(task, message);
  }
  EXPECT_EQ(host_ipc_dropped(), 3u);
  host_task_bind_thread(task);
  host_message taken;
  for (uint64_t i = 0; i < HOST_MAILBOX_CAPACITY; i++) {
    ASSERT_TRUE(host_task_message_take(&taken));
    EXPECT_EQ(taken.bytes[63], uint8_t(i));
  }
  EXPECT_FALSE(host_task_message_take(&taken));
  host_task_bind_thread(HOST_SYSTEM_TASK);
}

TEST_F(KernelTable, MessagesToUnknownTasksAreDroppedAndCounted) {
  uint8_t message[HOST_MESSAGE_BYTES] = {};
  EXPECT_EQ(table->ipc_send(42, message), 0u);
  // The system task exists, yet a message to it is dropped and counted just like one to an unknown
  // id.
  EXPECT_EQ(table->ipc_send(HOST_SYSTEM_TASK, message), 0u);
  EXPECT_EQ(host_ipc_dropped(), 2u);
}

TEST_F(KernelTable, TheEndOfATaskReleasesItsWindowsAndViews) {
  uint64_t task = host_task_add();
  // Taken after the task is added, so that pages used for the task itself would not disturb the
  // comparison at the end.
  uint64_t start = host_memory_pages_in_use();
  void* pixels = table->memory_alloc_page(4);
  ASSERT_NE(table->memory_share(task, pixels, 4), nullptr);
  EXPECT_EQ(host_memory_view_count(task), 1u);
  host_task_end(task);
  EXPECT_EQ(released, std::vector<uint64_t>{task});
  EXPECT_EQ(host_memory_view_count(task), 0u);
  EXPECT_EQ(table->task_count, 1u);
  // The end of the task removed its view, not the allocation: the pages are still released here by
  // the side that allocated them.
  table->memory_release_page(pixels, 4);
  EXPECT_EQ(host_memory_pages_in_use(), start);
  host_task_end(task);  // a second end does nothing
  host_task_end(HOST_SYSTEM_TASK);
  // Still the one release from the first end; neither the repeated end nor the end of the system
  // task called the hook.
  EXPECT_EQ(released.size(), 1u);
}

TEST_F(KernelTable, CloseAsksTheTask) {
  uint64_t task = host_task_add();
  EXPECT_EQ(table->task_close(task + 1), 0u);  // unknown: nothing
  EXPECT_EQ(table->task_close(HOST_SYSTEM_TASK), 0u);
  // The request is read for the task of the calling thread, so the same call gives true further
  // down, once the thread is bound to the client.
  EXPECT_FALSE(host_task_close_requested());
  EXPECT_EQ(table->task_close(task), 1u);
  host_task_bind_thread(task);
  EXPECT_TRUE(host_task_close_requested());
  host_task_bind_thread(HOST_SYSTEM_TASK);
  EXPECT_TRUE(host_task_exists(task));  // it ends itself
}

// Written on the program's thread and read by the test only after the join loop.
uint64_t program_task;
void program_main() {
  program_task = host_task_id_current();
  // The view is left in place on purpose, so the test can see that the end of the program removes
  // it.
  host_memory_share(program_task, host_memory_alloc_page(1), 1);
}

TEST_F(KernelTable, ExecStartsARegisteredProgramAsATask) {
  host_program_register("probe", program_main);
  program_task = 0;
  EXPECT_EQ(table->exec("debug", 5, 0, 0), 0u);  // not registered: nothing happens
  EXPECT_EQ(table->task_count, 1u);
  // Only the first 5 characters are compared, so "probe-and-more" starts "probe".
  uint64_t started = table->exec("probe-and-more", 5, 0, 0);  // the name length counts
  EXPECT_NE(started, 0u);
  while (!host_programs_join().empty()) std::this_thread::yield();
  // The loop above runs until host_programs_join returns an empty result; before that, the program
  // could still be writing these values.
  EXPECT_EQ(program_task, started);
  // Returning from the program's main function ends its task as host_task_end does: one hook call,
  // no views left, and the task count back at 1.
  EXPECT_EQ(released, std::vector<uint64_t>{started});
  EXPECT_EQ(host_memory_view_count(started), 0u);
  EXPECT_EQ(table->task_count, 1u);
}

TEST_F(KernelTable, KeysQueueInOrder) {
  // 0 is the answer for an empty queue, which is why it cannot also stand for a key.
  EXPECT_EQ(table->keyboard_key_read(), 0);
  host_input_key(97);
  host_input_key(0);  // "no key" is never queued
  host_input_key(92);
  EXPECT_EQ(table->keyboard_key_read(), 97);
  EXPECT_EQ(table->keyboard_key_read(), 92);
  EXPECT_EQ(table->keyboard_key_read(), 0);
  // Ten keys too many: they are discarded without an error, and reading until the first 0 counts
  // exactly the capacity.
  for (uint64_t i = 0; i < HOST_KEY_QUEUE_CAPACITY + 10; i++) host_input_key(65);
  uint64_t read = 0;
  while (table->keyboard_key_read() != 0) read++;
  EXPECT_EQ(read, HOST_KEY_QUEUE_CAPACITY);
}

TEST_F(KernelTable, InputFields) {
  host_input_pointer(12, 34);
  host_input_button(true);
  host_input_move_key(true);
  EXPECT_EQ(table->mouse_x, 12);
  EXPECT_EQ(table->mouse_y, 34);
  EXPECT_EQ(table->mouse_status, 1);
  EXPECT_NE(table->key_move_modifier, 0);
  host_input_button(false);
  host_input_move_key(false);
  EXPECT_EQ(table->mouse_status, 0);
  EXPECT_EQ(table->key_move_modifier, 0);
}

TEST_F(KernelTable, ARestartStartsClean) {
  // This task and the 3 pages are left over deliberately, so that the restart has something to
  // clear.
  host_task_add();
  table->memory_alloc_page(3);
  host_kernel_config config;
  config.width = 80;
  config.height = 64;
  config.virtual_time = true;
  // Starts again without a stop in between. The table pointer is taken anew, and the width of 80
  // instead of 64 shows that the new configuration is in use.
  table = host_kernel_start(config);
  EXPECT_EQ(table->task_count, 1u);
  EXPECT_EQ(host_memory_pages_in_use(), 0u);
  EXPECT_EQ(table->framebuffer_width_pixel, 80);
  EXPECT_EQ(table->microtime, 0u);
}

}  // namespace
