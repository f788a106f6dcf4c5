// Client task threads against the kernel's time: when a task may run, its blocking wait for a
// message, and the settling that keeps virtual time deterministic. Start reading at
// host_task_wait and host_scheduler_settle.
//
// Real time: tasks run freely; a wait blocks for real milliseconds.
// Virtual time: tasks run one at a time, and only while the system's thread waits in
// host_scheduler_settle (each time_sleep, and each exec). Settling hands the turn to the
// lowest task id that has something to do (it just started, a message or close request came,
// or its wait's deadline in kernel time passed) until every task is idle: blocked in a wait with
// nothing to do, or finished. The same script therefore gives the same frames. A task that
// keeps busy for more than HOST_SETTLE_LIMIT_MS of real time does not stall the system: the run
// says once on stderr that it is no longer deterministic, and from then on tasks run freely
// (waits still count kernel time).
#pragma once

#include <cstdint>

#include "hosted/tasks.h"

constexpr uint64_t HOST_SETTLE_LIMIT_MS = 1000;
// How long the kernel's stop waits for its tasks to end when asked.
constexpr uint64_t HOST_STOP_LIMIT_MS = 2000;

enum host_wait_result : uint8_t {
  HOST_WAIT_TIMEOUT = 0,
  HOST_WAIT_MESSAGE = 1,
  HOST_WAIT_ENDING = 2,  // task_close asked the task to end
};

// Forgets every task; `microtime` is the table's field that virtual deadlines count against.
void host_scheduler_start(bool virtual_time, const uint64_t* microtime);

// A program task, from exec until its thread ends: added before its thread starts, begun on
// that thread (waits for the task's first turn), finished when its program returned.
void host_scheduler_task_added(uint64_t task);
void host_scheduler_task_begin(uint64_t task);
void host_scheduler_task_finished(uint64_t task);
// Whether `task` is a program task whose thread has not finished.
bool host_scheduler_has_task(uint64_t task);

// Something arrived for `task` (a message, a close request): its wait looks again.
void host_scheduler_wake(uint64_t task);

// The calling task's wait: the next message of its mailbox, or HOST_WAIT_ENDING once it was
// asked to end, or HOST_WAIT_TIMEOUT after timeout_ms of kernel time (UINT64_MAX: never).
// Beginning a wait, like finishing, wakes the system's sleep (host_clock_wake).
// A thread that is not a program task gets HOST_WAIT_ENDING: it has nothing to wait in.
host_wait_result host_task_wait(host_message* message, uint64_t timeout_ms);

// On the system's thread: lets tasks run until every one is idle (virtual time only; returns
// at once in real time, and when called from a task).
void host_scheduler_settle();
// The table's time_sleep: the clock's sleep, then settling.
void host_scheduler_sleep(uint64_t milliseconds);
// The kernel is stopping: every task runs freely and every wait looks again (for its close
// request). Waits up to HOST_STOP_LIMIT_MS of real time for every task to finish; tasks are
// never killed, and the kernel's stop names those that did not finish.
void host_scheduler_release_all();

// False once a task kept the run from settling.
bool host_scheduler_deterministic();
