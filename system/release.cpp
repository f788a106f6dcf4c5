// Freeing an object: out of the list, its pixel pages and its whole element list back to the
// kernel, its record free again. Only flag processing on the main loop gets here.
#include "core/object/list.h"
#include "core/object/object.h"
#include "interface/interface.h"
#include "kernel/kernel_interface.h"
#include "system/system.h"
#include "taskbar/taskbar.h"

namespace {

// Entries above o move down from the bottom up; the count is published once the list is whole.
bool list_remove(object* o) {
  object_lock_take();
  uint64_t count = object_list_count;
  uint64_t i = object_list_index(o);
  bool found = i < count;
  if (found) {
    for (; i + 1 < count; i++) object_list_store(i, object_list[i + 1]);
    object_list_store(count - 1, nullptr);
    __atomic_store_n(&object_list_count, count - 1, __ATOMIC_RELEASE);
  }
  object_lock_give();
  return found;
}

// Only when the reference still names o: a client's object_create may have just made its own
// object active.
void reference_drop(object** reference, object* o) {
  __atomic_compare_exchange_n(reference, &o, nullptr, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
}

}  // namespace

// An object that is not in the list is left alone: it was released already, and freeing it
// again would return its pages twice.
void object_release(object* o) {
  if (!list_remove(o)) return;
  reference_drop(&object_active, o);
  reference_drop(&object_selected, o);
  if (o->base_address) kernel->memory_release_page(o->base_address, pages_for_bytes(o->size_byte));
  if (uint8_t* elements = object_elements(o)) {
    __atomic_store_n(&o->properties, nullptr, __ATOMIC_RELEASE);
    kernel->memory_release_page(elements, pages_for_bytes(element_list_bytes(elements)));
  }
  __atomic_store_n(&o->flags, uint16_t(0), __ATOMIC_RELEASE);
  __atomic_store_n(&taskbar_refresh, uint8_t(1), __ATOMIC_RELEASE);
}
