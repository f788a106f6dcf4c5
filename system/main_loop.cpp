// The main loop: each iteration runs its steps in a fixed order, then sleeps. Steps that draw
// into objects come first; then the flags become zones and the zones become pixels. The loop
// holds no logic beyond that order.
#include "compositor/compose.h"
#include "core/object/object.h"
#include "input/input.h"
#include "kernel/kernel_interface.h"
#include "system/overlay.h"
#include "system/system.h"
#include "taskbar/taskbar.h"

namespace tessera {

namespace {

constexpr void (*MAIN_LOOP_STEPS[])() = {
    overlay_step,          // the overlay, when the pointer moved or its refresh time passed
    input_handle,          // one key, hover, press or release, cursor movement and drags
    taskbar_update,        // the clock once per second, the entry row on request
    object_process_flags,  // flags become zones; released objects are hidden, then freed
    zone_fill,             // dirty zones split per visible object
    zone_compose,          // pieces blended into the double buffer; the zone list empties
    framebuffer_flush,     // the double buffer to the screen, when it changed
};

}  // namespace

void main_loop_reset() {
  overlay_reset();
}

// The pace is set by the sleep alone: there is no frame timer.
void main_loop_iterate() {
  for (auto step : MAIN_LOOP_STEPS) step();
  kernel->time_sleep(1);
}

void main_loop() {
  for (;;) main_loop_iterate();
}

}  // namespace tessera
