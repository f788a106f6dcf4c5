// The per-iteration flag pass: object flags become zones, objects marked for release are hidden
// in one pass and freed in a later one. Runs on the main loop only, before composition.
#include "compositor/zone.h"
#include "core/object/object.h"
#include "system/system.h"

namespace tessera {

namespace {

constexpr uint16_t SHOWN_AND_FLUSHED = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_FLUSH;
constexpr uint16_t SHOWN_AND_RELEASED = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_RELEASE;

// A flushed object is recomposed twice (the inversion leaves RECOMPOSE set for the next pass);
// the flags change even when the zone is rejected.
void repaint(object* o) {
  zone_insert_by_object(o);
  object_flags_clear(o, OBJECT_FLAG_FLUSH);
  object_flags_toggle(o, OBJECT_FLAG_RECOMPOSE);
}

void hide_for_release(object* o) {
  object_flags_clear(o, OBJECT_FLAG_VISIBLE);
  zone_insert_by_object(o);
  object_active_select();
}

}  // namespace

// The count is read afresh at every step: a release shortens the list under the walk, and the
// object that moves down into index i waits for the next iteration. A client's insertion may
// show the walk one entry twice; every case is safe to meet twice (a released record has flags
// 0 and is not in the list any more).
void object_process_flags() {
  for (uint16_t i = 0; i < object_list_size(); i++) {
    object* o = object_list_at(i);
    if (!o) continue;
    uint16_t flags = object_flags(o);
    if ((flags & OBJECT_FLAG_RECOMPOSE) || (flags & SHOWN_AND_FLUSHED) == SHOWN_AND_FLUSHED) {
      repaint(o);
    } else if ((flags & SHOWN_AND_RELEASED) == SHOWN_AND_RELEASED) {
      hide_for_release(o);
    } else if (flags & OBJECT_FLAG_RELEASE) {
      object_release(o);
    }
  }
}

}  // namespace tessera
