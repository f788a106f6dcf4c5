// Producer and event rings (see trb_ring.h). Start reading at trb_ring_push.
#include "baremetal/usb/trb_ring.h"

namespace {

uint64_t address_of(const trb* t) {
  return reinterpret_cast<uint64_t>(t);
}

// The control word goes last and alone, after every other word of the TRB is in memory.
void control_store(trb* t, uint32_t control) {
  // Release order keeps the parameter and status writes ahead of the cycle bit that hands the TRB
  // over.
  __atomic_store_n(&t->control, control, __ATOMIC_RELEASE);
}

}  // namespace

void trb_ring_init(trb_ring* ring, trb* trbs, uint32_t size) {
  *ring = trb_ring{trbs, size, 0, TRB_CYCLE};
  // Zeroed TRBs carry cycle bit 0 while the ring starts at 1, so none counts as written yet.
  for (uint32_t i = 0; i < size; i++) trbs[i] = trb{};
  trbs[size - 1].parameter = address_of(trbs);
  trbs[size - 1].control = TRB_TYPE_LINK << TRB_TYPE_SHIFT | TRB_TOGGLE_CYCLE;
}

trb* trb_ring_push(trb_ring* ring, const trb& t) {
  trb* slot = &ring->trbs[ring->index];
  slot->parameter = t.parameter;
  slot->status = t.status;
  // The caller's own cycle bit is ignored.
  control_store(slot, (t.control & ~TRB_CYCLE) | ring->cycle);
  // The link takes the old cycle bit before the flip, so it belongs to the lap just finished. With
  // size 4, every third push does this.
  if (++ring->index == ring->size - 1) {
    trb* link = &ring->trbs[ring->index];
    control_store(link, (link->control & ~TRB_CYCLE) | ring->cycle);
    ring->index = 0;
    ring->cycle ^= TRB_CYCLE;
  }
  return slot;
}

uint64_t trb_ring_dequeue(const trb_ring& ring) {
  // TRB alignment leaves bit 0 of the address free for the cycle bit.
  return address_of(&ring.trbs[ring.index]) | ring.cycle;
}

void event_ring_init(trb_ring* ring, trb* trbs, uint32_t size) {
  *ring = trb_ring{trbs, size, 0, TRB_CYCLE};
  for (uint32_t i = 0; i < size; i++) trbs[i] = trb{};
}

bool event_ring_next(trb_ring* ring, trb* out) {
  const trb* next = &ring->trbs[ring->index];
  // Acquire order makes the parameter and status reads below see what was written before this
  // control word.
  uint32_t control = __atomic_load_n(&next->control, __ATOMIC_ACQUIRE);
  if ((control & TRB_CYCLE) != ring->cycle) return false;
  *out = trb{next->parameter, next->status, control};
  // Unlike a producer ring there is no link TRB, so all `size` entries hold events.
  if (++ring->index == ring->size) {
    ring->index = 0;
    ring->cycle ^= TRB_CYCLE;
  }
  return true;
}

uint64_t event_ring_position(const trb_ring& ring) {
  return address_of(&ring.trbs[ring.index]);
}
