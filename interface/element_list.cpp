// Publishing element lists: a list becomes visible to the main loop only once it is complete. The
// create hook keeps OBJECT_FLAG_NEW set while properties still holds the interface text or a list
// being built, and submenu windows get their properties only after their rows are written.
#include "core/object/object.h"
#include "interface/interface.h"

namespace tessera {

uint8_t* object_elements(const object* o) {
  if (object_flags(o) & OBJECT_FLAG_NEW) return nullptr;
  return __atomic_load_n(&o->properties, __ATOMIC_ACQUIRE);
}

uint64_t element_list_bytes(const uint8_t* list) {
  uint64_t bytes = 0;
  while (!element_list_end(list + bytes)) bytes += list[bytes + 1];
  return bytes + 1;
}

}  // namespace tessera
