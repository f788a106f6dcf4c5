// The rings an xHCI controller shares with its driver, as arithmetic on plain memory: a producer
// ring (commands, transfers) that ends in a link TRB back to its start and flips its cycle bit
// each time round, and the event ring the controller produces into, read while the cycle bit of
// the next TRB is the one expected. No hardware here: tests/baremetal/usb/ runs it on the host.
#pragma once

#include <cstdint>

struct trb {
  uint64_t parameter;
  uint32_t status;
  uint32_t control;
};
static_assert(sizeof(trb) == 16);

constexpr uint32_t TRB_CYCLE = 1u << 0;
constexpr uint32_t TRB_TOGGLE_CYCLE = 1u << 1;  // in a link TRB
constexpr uint32_t TRB_TYPE_SHIFT = 10;
constexpr uint32_t TRB_TYPE_LINK = 6;

constexpr uint32_t trb_type(const trb& t) {
  return t.control >> TRB_TYPE_SHIFT & 0x3F;
}

struct trb_ring {
  trb* trbs;      // `size` TRBs, the last one the link; its address is the one the controller sees
  uint32_t size;  // at least 2
  uint32_t index;
  uint32_t cycle;  // TRB_CYCLE or 0: the bit this side writes (producer) or waits for (events)
};

// A producer ring over `trbs`, empty, with its link TRB at the end.
void trb_ring_init(trb_ring* ring, trb* trbs, uint32_t size);
// Writes `t` with the ring's cycle bit (its control word last, so the controller never sees half
// a TRB) and moves on, through the link when it is next; the address of the TRB written.
trb* trb_ring_push(trb_ring* ring, const trb& t);
// The value of a dequeue pointer at the ring's next TRB: its address with the cycle bit.
uint64_t trb_ring_dequeue(const trb_ring& ring);

// An event ring over `trbs`: the controller writes every TRB, starting with cycle bit 1.
void event_ring_init(trb_ring* ring, trb* trbs, uint32_t size);
// Copies the next event into `*out` and moves past it; false when the controller has written
// none.
bool event_ring_next(trb_ring* ring, trb* out);
// The address of the TRB the ring reads next (what the driver writes to ERDP).
uint64_t event_ring_position(const trb_ring& ring);
