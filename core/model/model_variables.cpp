// The model's door to the module variables.
#include "core/model/model_variables.h"

#include <atomic>

#include "core/model/module_variables.h"

namespace {

std::atomic<unsigned> epoch{1};

// Through the variable services, which ask the host's registry. A NULL
// answer of a registered read-only variable comes with the flag that refused
// it; any other NULL answer is a name the registry has no storage for.
void* Registry_Lookup(const char* name, bool read_only, bool* unknown) {
  int count = 0;
  Var_Type flags = 0;
  void* found = Fct_Variable_Get(name, &count, &flags, nullptr, read_only ? 1 : 0);
  if (unknown != nullptr) *unknown = found == nullptr && (read_only || (flags & Var_Read_Only) == 0);
  return found;
}

}  // namespace

Model_Variable_Lookup_Fct Model_Variable_Lookup = Registry_Lookup;

void* Model_Variable_Address(const char* name, bool read_only) {
  const Model_Variable_Lookup_Fct lookup = Model_Variable_Lookup;
  if (lookup == nullptr || name == nullptr) return nullptr;
  return lookup(name, read_only, nullptr);
}

unsigned Model_Variables_Epoch() { return epoch.load(std::memory_order_acquire); }

void Model_Variables_Forget() { epoch.fetch_add(1, std::memory_order_acq_rel); }

void* Model_Variable::Get() {
  const unsigned now = Model_Variables_Epoch();
  if (epoch_.load(std::memory_order_acquire) == now) {
    void* known = address_.load(std::memory_order_acquire);
    if (known != nullptr) return known;
  }
  const Main_Var_Get_Fct host = Fct_Main_Var_Get;
  if (unknown_epoch_.load(std::memory_order_acquire) == now && unknown_host_.load(std::memory_order_acquire) == host)
    return nullptr;
  const Model_Variable_Lookup_Fct lookup = Model_Variable_Lookup;
  bool unknown = lookup == nullptr;
  void* found = lookup != nullptr && name_ != nullptr ? lookup(name_, read_only_, &unknown) : nullptr;
  address_.store(found, std::memory_order_release);
  epoch_.store(now, std::memory_order_release);
  if (found == nullptr && unknown) {
    unknown_host_.store(host, std::memory_order_release);
    unknown_epoch_.store(now, std::memory_order_release);
  }
  return found;
}
