#include "host/frontend/input_queue.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "hosted/input.h"

using namespace tessera;

namespace {

// The input fields as the core samples them, once after each main-loop iteration.
struct InputQueue : ::testing::Test {
  kernel_interface table{};
  input_queue queue;

  void SetUp() override {
    host_input_start(&table);
    input_queue_init(&queue, 100, 80);
  }
  void iterate() { input_queue_apply(&queue); }
  void expect_pointer(uint16_t x, uint16_t y, uint8_t status) {
    EXPECT_EQ(table.mouse_x, x);
    EXPECT_EQ(table.mouse_y, y);
    EXPECT_EQ(table.mouse_status, status);
  }
  // One iteration for each position and button state, in turn.
  struct pointer_step {
    uint16_t x, y;
    uint8_t status;
  };
  void expect_iterations(std::initializer_list<pointer_step> steps) {
    int n = 0;
    for (const pointer_step& step : steps) {
      SCOPED_TRACE(::testing::Message() << "iteration " << ++n);
      iterate();
      expect_pointer(step.x, step.y, step.status);
    }
  }
};

TEST_F(InputQueue, PressAndReleaseInOnePacketTakeTwoIterations) {
  input_queue_pointer(&queue, 10, 20, true);
  input_queue_pointer(&queue, 10, 20, false);
  expect_iterations({{10, 20, 1}, {10, 20, 0}});
  EXPECT_EQ(input_queue_waiting(&queue, INPUT_SOURCE_LOCAL), 0u);
}

// A whole drag in one packet: the press where it began, all of the way with the button down,
// and the release where it ended.
TEST_F(InputQueue, DragInOnePacketKeepsTheButtonDownAllTheWay) {
  input_queue_pointer(&queue, 1, 1, false);
  input_queue_pointer(&queue, 3, 4, true);
  input_queue_pointer(&queue, 20, 30, true);
  input_queue_pointer(&queue, 50, 60, true);
  input_queue_pointer(&queue, 50, 60, false);
  expect_iterations({{1, 1, 0}, {3, 4, 1}, {50, 60, 1}, {50, 60, 0}});
}

TEST_F(InputQueue, MoveKeyIsHeldForTheWholeDrag) {
  input_queue_move_key(&queue, true);
  input_queue_pointer(&queue, 5, 5, true);
  input_queue_pointer(&queue, 25, 15, true);
  input_queue_pointer(&queue, 25, 15, false);
  input_queue_move_key(&queue, false);
  iterate();
  EXPECT_EQ(table.key_move_modifier, 1);
  EXPECT_EQ(table.mouse_status, 0);
  iterate();
  expect_pointer(5, 5, 1);
  iterate();
  expect_pointer(25, 15, 1);
  iterate();
  expect_pointer(25, 15, 0);
  EXPECT_EQ(table.key_move_modifier, 1);
  iterate();
  EXPECT_EQ(table.key_move_modifier, 0);
}

// A key typed before a click reaches the core with it; one typed after waits for the press.
TEST_F(InputQueue, KeysKeepTheirPlaceAroundAPress) {
  input_queue_key(&queue, 'x');
  input_queue_pointer(&queue, 7, 7, true);
  input_queue_key(&queue, 'y');
  iterate();
  EXPECT_EQ(table.mouse_status, 1);
  EXPECT_EQ(host_input_key_read(), 'x');
  EXPECT_EQ(host_input_key_read(), 0);
  iterate();
  EXPECT_EQ(host_input_key_read(), 'y');
}

TEST_F(InputQueue, PositionsOffTheScreenStandAtItsEdge) {
  const struct {
    int x, y;
    uint16_t kept_x, kept_y;
  } cases[] = {{-5, 10, 0, 10},
               {10, -1, 10, 0},
               {100, 79, 99, 79},
               {70000, -70000, 99, 0},
               {99, 80, 99, 79}};
  for (const auto& c : cases) {
    input_queue_pointer(&queue, c.x, c.y, false);
    iterate();
    EXPECT_EQ(table.mouse_x, c.kept_x) << c.x;
    EXPECT_EQ(table.mouse_y, c.kept_y) << c.y;
  }
}

TEST_F(InputQueue, RepeatedMoveKeyDownIsNoChange) {
  input_queue_move_key(&queue, true);
  input_queue_move_key(&queue, true);
  input_queue_pointer(&queue, 9, 9, true);
  iterate();
  iterate();
  EXPECT_EQ(table.key_move_modifier, 1);
  expect_pointer(9, 9, 1);
}

// Moves between two changes of the button are one move, to the latest position; the press
// keeps its own place.
TEST_F(InputQueue, MovesWithTheButtonUnchangedAreKeptAsOne) {
  input_queue_pointer(&queue, 1, 1, false);
  input_queue_pointer(&queue, 2, 2, false);
  input_queue_pointer(&queue, 3, 3, true);
  input_queue_pointer(&queue, 4, 4, true);
  input_queue_pointer(&queue, 5, 5, true);
  input_queue_pointer(&queue, 6, 6, true);
  EXPECT_EQ(input_queue_waiting(&queue, INPUT_SOURCE_LOCAL), 3u);
  expect_iterations({{2, 2, 0}, {3, 3, 1}, {6, 6, 1}});
}

// Changes keep their order up to the bound; beyond it nothing more is taken from that source,
// while others go on.
TEST_F(InputQueue, ASourceIsRefusedBeyondItsBound) {
  for (size_t i = 0; i < INPUT_QUEUE_SOURCE_LIMIT; i++) {
    ASSERT_TRUE(input_queue_pointer(&queue, 1, 1, i % 2 == 0, 7));
  }
  EXPECT_FALSE(input_queue_pointer(&queue, 1, 1, true, 7));
  EXPECT_FALSE(input_queue_key(&queue, 'a', 7));
  EXPECT_FALSE(input_queue_move_key(&queue, true, 7));
  EXPECT_TRUE(input_queue_key(&queue, 'b', 8));
  input_queue_forget(&queue, 7);
  EXPECT_EQ(input_queue_waiting(&queue, 7), 0u);
}

// One source's backlog of presses and releases delays another's move by one iteration.
TEST_F(InputQueue, SourcesAreServedInTurn) {
  for (int i = 0; i < 100; i++) input_queue_pointer(&queue, 5, 5, i % 2 == 0, 1);
  iterate();
  expect_pointer(5, 5, 1);
  input_queue_pointer(&queue, 60, 40, false, 2);
  iterate();
  expect_pointer(60, 40, 0);
  iterate();
  expect_pointer(5, 5, 0);
  EXPECT_EQ(input_queue_waiting(&queue, 1), 98u);
}

}  // namespace
