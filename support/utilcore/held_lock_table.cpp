#include "support/utilcore/held_lock_table.h"

#include <atomic>

namespace {

constexpr int Kinds_Max = 8;

// Written on the GUI thread at start-up and shutdown, read by any thread
// (a failing one among them): each field is atomic, and a slot's `held` is
// written last when it is filled and cleared first when it is emptied.
struct Slot {
  std::atomic<const char*> name{nullptr};
  std::atomic<int (*)()> leave{nullptr};
  std::atomic<int (*)()> held{nullptr};
};

Slot slots[Kinds_Max];

}  // namespace

int Held_Lock_Add(const Held_Lock& lock) {
  if (lock.held == nullptr || lock.leave == nullptr) return 0;
  for (Slot& s : slots)
    if (s.held.load() == lock.held) return 1;
  for (Slot& s : slots) {
    if (s.held.load() != nullptr) continue;
    s.name.store(lock.name);
    s.leave.store(lock.leave);
    s.held.store(lock.held);
    return 1;
  }
  return 0;
}

void Held_Lock_Remove(int (*held)()) {
  for (Slot& s : slots)
    if (held != nullptr && s.held.load() == held) s.held.store(nullptr);
}

const char* Held_Lock_Table_Any() {
  for (Slot& s : slots) {
    int (*const held)() = s.held.load();
    if (held != nullptr && held() == 1) return s.name.load();
  }
  return nullptr;
}

int Held_Lock_Table_Leave_All() {
  int left = 0;
  for (Slot& s : slots) {
    int (*const leave)() = s.leave.load();
    if (s.held.load() != nullptr && leave != nullptr) left += leave();
  }
  return left;
}
