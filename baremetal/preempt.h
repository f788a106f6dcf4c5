// Holding off preemption, for the kernel's services that change data every task shares (the page
// bitmap, the serial log). Apart from tasks.h so that those services need nothing else of the
// scheduler. Implemented in tasks.cpp.
#pragma once

// While held (it nests), the calling task is not preempted. Giving the last hold back takes the
// turn that the timer noted as over.
void task_preempt_hold();
void task_preempt_give();

struct task_preempt_scope {
  task_preempt_scope() { task_preempt_hold(); }
  ~task_preempt_scope() { task_preempt_give(); }
  task_preempt_scope(const task_preempt_scope&) = delete;
  task_preempt_scope& operator=(const task_preempt_scope&) = delete;
};
