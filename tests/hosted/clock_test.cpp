// Time: virtual microtime and wall clock, real microtime, and the HH:MM:SS reader.
#include <gtest/gtest.h>

#include <chrono>

#include "hosted/clock.h"

namespace {

TEST(Clock, VirtualTimeMovesOnlyWithSleeps) {
  uint64_t microtime = 99;
  host_clock_start(true, 0, &microtime);
  EXPECT_EQ(microtime, 0u);
  host_clock_sleep(1);
  host_clock_sleep(1);
  host_clock_sleep(5);
  EXPECT_EQ(microtime, 7u);
}

TEST(Clock, TheVirtualWallClockStandsStillUntilSet) {
  uint64_t microtime = 0;
  host_clock_start(true, 13 * 3600 + 5 * 60 + 9, &microtime);
  for (int i = 0; i < 5000; i++) host_clock_sleep(1);
  EXPECT_EQ(host_clock_rtc(), 0x0D0509u);  // hours, minutes, seconds as plain numbers
  host_clock_set_wall(23 * 3600 + 59 * 60 + 59);
  EXPECT_EQ(host_clock_rtc(), 0x173B3Bu);
}

// A real-time sleep may end early (at the next second of the wall clock, say), so the test sleeps
// until 3 ms have passed and checks them against the host's own clock.
TEST(Clock, RealTimeCountsMilliseconds) {
  uint64_t microtime = 0;
  auto before = std::chrono::steady_clock::now();
  host_clock_start(false, 0, &microtime);
  for (int i = 0; i < 1000 && microtime < 3; i++) host_clock_sleep(3);
  auto elapsed = std::chrono::steady_clock::now() - before;
  EXPECT_GE(microtime, 3u);
  EXPECT_LE(microtime,
            uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  uint32_t rtc = host_clock_rtc();
  EXPECT_LT(rtc >> 16, 24u);
  EXPECT_LT(rtc >> 8 & 0xFF, 60u);
  EXPECT_LT(rtc & 0xFF, 61u);
}

TEST(Clock, Parse) {
  struct {
    const char* text;
    bool valid;
    uint32_t seconds;
  } cases[] = {
      {"00:00:00", true, 0},
      {"12:00:00", true, 43200},
      {"23:59:59", true, 86399},
      {"24:00:00", false, 0},
      {"12:60:00", false, 0},
      {"12:00:60", false, 0},
      {"1:00:00", false, 0},
      {"12:00", false, 0},
      {"12:00:00 ", false, 0},
      {"12-00-00", false, 0},
      {"", false, 0},
      {"ab:cd:ef", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t seconds = 7;
    EXPECT_EQ(host_clock_parse(c.text, &seconds), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

}  // namespace
