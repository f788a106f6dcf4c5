// Tasks, their records and mailboxes. Start reading at host_task_add and host_task_end.
#include "hosted/tasks.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "hosted/memory.h"
#include "hosted/scheduler.h"

using namespace tessera;

namespace {

struct host_task {
  uint64_t id;
  uint8_t record[HOST_TASK_RECORD_BYTES];
  std::deque<host_message> mailbox;
  bool close_requested = false;
};

kernel_interface* table;
std::mutex tasks_mutex;
std::map<uint64_t, std::unique_ptr<host_task>> tasks;  // records stay put while the task lives
uint64_t next_id;
uint64_t dropped;
bool closing_all;  // the kernel is stopping: every task is asked to end
thread_local uint64_t thread_task = HOST_SYSTEM_TASK;

host_task* make_task(uint64_t id, uint8_t flags) {
  auto task = std::make_unique<host_task>();
  task->id = id;
  std::memset(task->record, 0, sizeof task->record);
  std::memcpy(task->record + TASK_RECORD_SPACE_OFFSET, &id, sizeof id);  // space value = id
  task->record[TASK_RECORD_FLAGS_OFFSET] = flags;
  task->close_requested = closing_all;
  host_task* raw = task.get();
  tasks[id] = std::move(task);
  __atomic_store_n(&table->task_count, uint64_t(tasks.size()), __ATOMIC_RELAXED);
  return raw;
}

host_task* find(uint64_t id) {
  auto found = tasks.find(id);
  return found == tasks.end() ? nullptr : found->second.get();
}

host_task* calling_task() {
  return find(thread_task);
}

}  // namespace

// The system's own task works in the system's address space: its record asks for the system's
// page address instead of a share.
void host_tasks_start(kernel_interface* kernel_table) {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  table = kernel_table;
  tasks.clear();
  dropped = 0;
  closing_all = false;
  next_id = HOST_SYSTEM_TASK + 1;
  make_task(HOST_SYSTEM_TASK, TASK_RECORD_FLAG_SHARED_SPACE);
  thread_task = HOST_SYSTEM_TASK;
}

void host_tasks_close_all() {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  closing_all = true;
  for (auto& [id, task] : tasks) task->close_requested = true;
}

void host_tasks_stop() {
  std::unique_lock<std::mutex> lock(tasks_mutex);
  while (tasks.size() > 1) {
    uint64_t id = tasks.rbegin()->first;
    lock.unlock();
    host_task_end(id);
    lock.lock();
  }
}

uint64_t host_task_add() {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  return make_task(next_id++, 0)->id;
}

// The task leaves the table first, so that two ends of one task release it once. The release
// hook runs before the views go, so that the system marks the task's windows while their pixels
// are still mapped in the task; the system frees them in a later iteration.
void host_task_end(uint64_t id) {
  std::unique_ptr<host_task> ending;
  {
    std::lock_guard<std::mutex> lock(tasks_mutex);
    auto found = tasks.find(id);
    if (id == HOST_SYSTEM_TASK || found == tasks.end()) return;
    ending = std::move(found->second);
    tasks.erase(found);
    __atomic_store_n(&table->task_count, uint64_t(tasks.size()), __ATOMIC_RELAXED);
  }
  hook_release_task_function release = __atomic_load_n(&table->hook_release_task, __ATOMIC_ACQUIRE);
  if (release) release(id);
  host_memory_release_views(id);
}

bool host_task_exists(uint64_t id) {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  return find(id) != nullptr;
}

void host_task_bind_thread(uint64_t id) {
  thread_task = id;
}

uint64_t host_task_id_current() {
  return thread_task;
}

uint8_t* host_task_current() {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  host_task* task = calling_task();
  return task ? task->record : find(HOST_SYSTEM_TASK)->record;
}

// The compositor never waits for a client: a message to a task that is gone or whose mailbox is
// full is dropped and counted.
uint64_t host_ipc_send(uint64_t task_id, const void* message) {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  host_task* task = find(task_id);
  if (!task || task_id == HOST_SYSTEM_TASK || task->mailbox.size() >= HOST_MAILBOX_CAPACITY) {
    dropped++;
    return 0;
  }
  host_message copy;
  std::memcpy(copy.bytes, message, HOST_MESSAGE_BYTES);
  task->mailbox.push_back(copy);
  host_scheduler_wake(task_id);
  return 1;
}

// Closing asks: the task sees the request and ends itself, so nothing is torn down under a
// thread that is still running. The system's own task cannot be closed.
uint64_t host_task_close(uint64_t task_id) {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  host_task* task = find(task_id);
  if (!task || task_id == HOST_SYSTEM_TASK) return 0;
  task->close_requested = true;
  host_scheduler_wake(task_id);
  return 1;
}

bool host_task_message_take(host_message* message) {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  host_task* task = calling_task();
  if (!task || task->mailbox.empty()) return false;
  *message = task->mailbox.front();
  task->mailbox.pop_front();
  return true;
}

bool host_task_close_requested() {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  host_task* task = calling_task();
  return task && task->close_requested;
}

uint64_t host_ipc_dropped() {
  std::lock_guard<std::mutex> lock(tasks_mutex);
  return dropped;
}
