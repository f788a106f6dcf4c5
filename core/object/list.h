// The stacking list's private helpers, shared by the operations that rearrange it (insert, raise,
// release). Callers hold object_lock, so each of them is the list's only writer.
#pragma once

#include <cstdint>

#include "core/object/object.h"

namespace tessera {

// Entries are stored atomically so that lock-free walkers never read a torn pointer.
inline void object_list_store(uint64_t index, object* o) {
  __atomic_store_n(&object_list[index], o, __ATOMIC_RELEASE);
}

// Takes o out of the list (false when it was not in it), under the lock.
bool object_list_remove(object* o);

// The index of o, or object_list_count when o is not in the list.
inline uint64_t object_list_index(const object* o) {
  uint64_t count = object_list_count;
  uint64_t i = 0;
  while (i < count && object_list[i] != o) i++;
  return i;
}

}  // namespace tessera
