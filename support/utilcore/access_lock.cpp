#include "support/utilcore/access_lock.h"

#include "platform/os/os_sync.h"

namespace {

// Built on first use, so a reader's static constructor may already take it;
// never destroyed, so a thread still running at exit finds it whole.
Os_Critical_Section& Access_Lock() {
  static Os_Critical_Section* lock = new Os_Critical_Section;
  return *lock;
}

}  // namespace

void Mutex_Access_Start() { Access_Lock().Enter(); }

void Mutex_Access_Stop() { (void)Access_Lock().Leave(); }
