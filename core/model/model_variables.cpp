// The model's door to the module variables.
#include "core/model/model_variables.h"

#include <atomic>

#include "core/model/module_variables.h"

namespace {

std::atomic<unsigned> epoch{1};

// Through the variable services, which ask the host's registry.
void* Registry_Lookup(const char* name, bool read_only) {
  return Fct_Variable_Get(name, nullptr, nullptr, nullptr, read_only ? 1 : 0);
}

}  // namespace

Model_Variable_Lookup_Fct Model_Variable_Lookup = Registry_Lookup;

void* Model_Variable_Address(const char* name, bool read_only) {
  const Model_Variable_Lookup_Fct lookup = Model_Variable_Lookup;
  if (lookup == nullptr || name == nullptr) return nullptr;
  return lookup(name, read_only);
}

unsigned Model_Variables_Epoch() { return epoch.load(std::memory_order_acquire); }

void Model_Variables_Forget() { epoch.fetch_add(1, std::memory_order_acq_rel); }

void* Model_Variable::Get() {
  const unsigned now = Model_Variables_Epoch();
  if (epoch_.load(std::memory_order_acquire) == now) {
    void* known = address_.load(std::memory_order_acquire);
    if (known != nullptr) return known;
  }
  void* found = Model_Variable_Address(name_, read_only_);
  address_.store(found, std::memory_order_release);
  epoch_.store(now, std::memory_order_release);
  return found;
}
