// Programs written against the client API, run on the hosted kernel (hosted/): the binding's waits
// go to the calling task's mailbox, its window calls through the hosted kernel's table.
// Register a program with host_program_register(name, client_host_program<entry>).
#pragma once

// Runs `entry` on the calling task's thread with the hosted kernel as its binding.
void client_host_run(void (*entry)());

template <void (*entry)()>
void client_host_program() {
  client_host_run(entry);
}
