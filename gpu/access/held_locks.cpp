/*
 * Combines the GPU lock with the held-lock table, for asking and for leaving alike.
 */
#include "gpu/access/held_locks.h"

#include "gpu/access/access_lock.h"

const char* Held_Lock_Any() {
  if (Access_Cuda_Owned() == 1) return "GPU";
  return Held_Lock_Table_Any();
}

int Held_Locks_Leave_All(const char* label) { return Held_Lock_Table_Leave_All() + Access_Cuda_Leave_All(label); }
