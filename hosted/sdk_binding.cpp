/*
 * Runs a client program on the calling thread by giving client_run a binding that pairs the hosted
 * kernel's table with a wait adapter over host_task_wait.
 */
#include "hosted/sdk_binding.h"

#include <cstring>

#include "hosted/kernel.h"
#include "hosted/scheduler.h"
#include "sdk/client_binding.h"

namespace {

// host_wait casts results by number and copies HOST_MESSAGE_BYTES at once, so the values and the
// message size must match on both sides.
static_assert(uint8_t(HOST_WAIT_TIMEOUT) == uint8_t(CLIENT_WAIT_TIMEOUT));
static_assert(uint8_t(HOST_WAIT_MESSAGE) == uint8_t(CLIENT_WAIT_MESSAGE));
static_assert(uint8_t(HOST_WAIT_ENDING) == uint8_t(CLIENT_WAIT_ENDING));
static_assert(HOST_MESSAGE_BYTES == sizeof(client_message::raw));

client_wait_result host_wait(uint8_t* message, uint64_t timeout_ms) {
  host_message received;
  host_wait_result result = host_task_wait(&received, timeout_ms);
  // On a timeout or an ending, received was never filled, so the caller's buffer keeps its old
  // bytes.
  if (result == HOST_WAIT_MESSAGE) std::memcpy(message, received.bytes, HOST_MESSAGE_BYTES);
  return client_wait_result(result);
}

}  // namespace

void client_host_run(void (*entry)()) {
  const client_binding binding{host_kernel_table(), host_wait};
  client_run(&binding, entry);
}
