// Small programs for the task tests, registered under their names. Each reports what it saw in
// plain atomics, which the test thread reads after settling iterations.
#pragma once

#include <atomic>
#include <cstdint>

struct probe_report {
  std::atomic<uint64_t> task{0};
  std::atomic<uint64_t> record_space{0};
  std::atomic<uint8_t> record_flags{0};
  std::atomic<uint32_t*> pixels{nullptr};
  std::atomic<uint16_t> width{0};
  std::atomic<uint16_t> height{0};
  std::atomic<int> messages{0};
  std::atomic<uint8_t> last_type{0};
  std::atomic<uint16_t> last_key{0};
  std::atomic<bool> ending_seen{false};
};

struct timer_report {
  std::atomic<bool> done{false};
  std::atomic<uint8_t> result{0xFF};
  std::atomic<uint64_t> elapsed{0};
};

struct exiter_report {
  std::atomic<bool> unwound{false};
  std::atomic<bool> continued{false};
};

struct chain_report {
  std::atomic<int> started{0};
  std::atomic<int> refused{0};  // execs on ending that started nothing
};

constexpr uint32_t PROBE_PIXEL = 0xFF123456;  // what the probe writes into its window
constexpr uint16_t PROBE_WIDTH = 100;         // content size of the probe's plain window
constexpr uint16_t PROBE_HEIGHT = 50;
constexpr uint64_t TIMER_TIMEOUT_MS = 5;
constexpr int CHAIN_LENGTH = 300;  // programs "chain" starts, one after the other

extern probe_report probe;
extern timer_report timer;
extern exiter_report exiter;
extern std::atomic<bool> spinner_release;
extern chain_report chain;

// Registers "probe", "timer", "exiter", "spinner", "exec-on-end" and "chain" (and resets their
// reports).
void test_programs_register();
