// The undo mutex and its scoped holder.
#include "core/model/undo_lock.h"

#include <cstdint>

#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_host_names.h"
#include "support/utilcore/messages.h"

namespace {

// Gives the core one process-wide mutex and a scope holder for it, whose wait is bounded by a
// setting read again at each lock.
Model_Variable g_timeout(var_names::COMPUTER_TIMEOUT);

unsigned Timeout_Ms() {
  auto* seconds = g_timeout.As<std::uint32_t>();
  const unsigned long long s = seconds != nullptr ? *seconds : 30u;
  const unsigned long long ms = s * 1000ull;
  // A huge setting is cut to one below the infinite value, so the wait still ends; 5 seconds gives
  // 5000.
  return ms >= Os_Infinite ? Os_Infinite - 1 : static_cast<unsigned>(ms);
}

}  // namespace

Os_Mutex& Undo_Mutex() {
  static Os_Mutex mutex;
  return mutex;
}

int Undo_Mutex_Held() { return Undo_Mutex().Owned_By_Caller(); }

int Undo_Mutex_Leave_All() {
  int left = 0;
  while (Undo_Mutex().Owned_By_Caller() == 1 && Undo_Mutex().Unlock() == 1) ++left;
  return left;
}

Undo_Lock::Undo_Lock() {
  held_ = Undo_Mutex().Lock(Timeout_Ms()) == 1;
  if (!held_) Error_Fct(nullptr, Level_Error, model_texts::Undo_Mutex_Deadlock);
}

Undo_Lock::~Undo_Lock() {
  // A wait that failed took no hold, so there is none to give back.
  if (held_) Undo_Mutex().Unlock();
}
