// Freeing an object: out of the list, its pixel pages and its whole element list back to the
// kernel, its record free again. Only flag processing on the main loop gets here.
#include "core/object/list.h"
#include "core/object/object.h"
#include "interface/interface.h"
#include "kernel/kernel_interface.h"
#include "system/system.h"
#include "taskbar/taskbar.h"

namespace tessera {

// An object that is not in the list is left alone: it was released already, and freeing it
// again would return its pages twice.
void object_release(object* o) {
  if (!object_list_remove(o)) return;
  object_references_drop(o);
  if (o->base_address) kernel->memory_release_page(o->base_address, pages_for_bytes(o->size_byte));
  if (uint8_t* elements = object_elements(o)) {
    __atomic_store_n(&o->properties, nullptr, __ATOMIC_RELEASE);
    kernel->memory_release_page(elements, pages_for_bytes(element_list_bytes(elements)));
  }
  __atomic_store_n(&o->flags, uint16_t(0), __ATOMIC_RELEASE);
  taskbar_refresh_request();
}

}  // namespace tessera
