// The program registry and exec. Start reading at host_exec.
#include "hosted/programs.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosted/scheduler.h"
#include "hosted/tasks.h"

namespace {

struct program_thread {
  uint64_t task;
  std::string name;
  std::thread thread;
};

std::mutex programs_mutex;
std::map<std::string, host_program_entry> registry;
std::vector<program_thread> running;
bool refusing;  // the kernel is stopping

void run(uint64_t task, host_program_entry entry) {
  host_task_bind_thread(task);
  host_scheduler_task_begin(task);
  entry();
  host_task_end(task);
  host_scheduler_task_finished(task);
}

// A program's thread leaves the scheduler as the last thing it does, so joining it then takes no
// time. Finished threads are joined at the next exec: a long session keeps no thread (and no
// stack) for each program it ever ran. Called with programs_mutex held.
void join_finished() {
  for (auto it = running.begin(); it != running.end();) {
    if (host_scheduler_has_task(it->task)) {
      ++it;
      continue;
    }
    it->thread.join();
    it = running.erase(it);
  }
}

}  // namespace

void host_program_register(const char* name, host_program_entry entry) {
  std::lock_guard<std::mutex> lock(programs_mutex);
  registry[name] = entry;
}

// The task exists before its thread runs, so task_count and ipc_send see it at once. The refusal
// is tested under the same lock as the task is added: a program either started before the stop
// began (and is asked to end with the others) or never starts.
// In virtual time the new program runs up to its first wait before exec returns, so that its
// window appears in the same iteration on every run.
uint64_t host_exec(const char* name, uint64_t name_length, uint64_t, uint64_t) {
  uint64_t task;
  {
    std::lock_guard<std::mutex> lock(programs_mutex);
    auto found = registry.find(std::string(name, name_length));
    if (found == registry.end() || refusing) return 0;
    join_finished();
    task = host_task_add();
    host_scheduler_task_added(task);
    running.push_back({task, found->first, std::thread(run, task, found->second)});
  }
  host_scheduler_settle();
  return task;
}

void host_programs_start() {
  std::lock_guard<std::mutex> lock(programs_mutex);
  refusing = false;
}

void host_programs_refuse() {
  std::lock_guard<std::mutex> lock(programs_mutex);
  refusing = true;
}

std::vector<std::string> host_programs_join() {
  std::lock_guard<std::mutex> lock(programs_mutex);
  join_finished();
  std::vector<std::string> names;
  for (const program_thread& program : running) names.push_back(program.name);
  return names;
}

uint64_t host_programs_threads() {
  std::lock_guard<std::mutex> lock(programs_mutex);
  return running.size();
}
