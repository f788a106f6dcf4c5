// TRB ring arithmetic: the producer's link and cycle flips, the dequeue pointer, and the event
// ring's reading up to the first TRB the controller has not written.
#include "baremetal/usb/trb_ring.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SIZE = 4;  // three TRBs and the link

uint64_t address(const trb* t) {
  return reinterpret_cast<uint64_t>(t);
}

TEST(TrbRing, ProducerWrapsThroughTheLinkAndFlipsItsCycle) {
  trb memory[SIZE];
  trb_ring ring;
  trb_ring_init(&ring, memory, SIZE);
  EXPECT_EQ(memory[3].parameter, address(memory));
  EXPECT_EQ(trb_type(memory[3]), TRB_TYPE_LINK);
  EXPECT_TRUE(memory[3].control & TRB_TOGGLE_CYCLE);
  EXPECT_EQ(trb_ring_dequeue(ring), address(memory) | TRB_CYCLE);
  // Pushes 0..6: slots 0 1 2 on the first lap (cycle 1), 0 1 2 on the second (cycle 0), 0 again.
  const struct {
    uint32_t slot, cycle;
  } expected[] = {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1}};
  for (uint32_t i = 0; i < 7; i++) {
    trb* written = trb_ring_push(&ring, trb{i, i, 8u << TRB_TYPE_SHIFT | TRB_CYCLE});
    EXPECT_EQ(written, &memory[expected[i].slot]) << i;
    EXPECT_EQ(written->parameter, i);
    EXPECT_EQ(written->control & TRB_CYCLE, expected[i].cycle) << i;
    EXPECT_EQ(trb_type(*written), 8u);
    if (i == 2 || i == 5) {
      EXPECT_EQ(memory[3].control & TRB_CYCLE, expected[i].cycle) << "the link handed over";
    }
  }
  EXPECT_EQ(trb_ring_dequeue(ring), address(&memory[1]) | TRB_CYCLE);
}

TEST(TrbRing, EventRingReadsWhatTheControllerWroteAndWraps) {
  trb memory[SIZE];
  trb_ring ring;
  event_ring_init(&ring, memory, SIZE);
  trb event;
  EXPECT_FALSE(event_ring_next(&ring, &event)) << "an empty ring";
  for (uint32_t i = 0; i < SIZE; i++) memory[i] = trb{i, 0, 33u << TRB_TYPE_SHIFT | TRB_CYCLE};
  for (uint32_t i = 0; i < SIZE; i++) {
    ASSERT_TRUE(event_ring_next(&ring, &event));
    EXPECT_EQ(event.parameter, i);
  }
  EXPECT_EQ(event_ring_position(ring), address(memory));
  EXPECT_FALSE(event_ring_next(&ring, &event)) << "last lap's cycle bit is old";
  memory[0].control = 34u << TRB_TYPE_SHIFT;  // the second lap writes cycle 0
  ASSERT_TRUE(event_ring_next(&ring, &event));
  EXPECT_EQ(trb_type(event), 34u);
  EXPECT_EQ(event_ring_position(ring), address(&memory[1]));
  EXPECT_FALSE(event_ring_next(&ring, &event));
}

}  // namespace
