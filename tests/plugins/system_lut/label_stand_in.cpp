// A stand-in for the label module in the colour tests: it owns $TAG_MIX and
// its change callback, which limits the factor to 0.1 .. 0.9 and records
// the value it was handed ($STAND_IN_MIX_SEEN) and how often it ran
// ($STAND_IN_MIX_CALLS).
#include <cstdint>
#include <cstring>

#include "core/services/script_types.h"
#include "platform/os/os_export.h"

namespace {

float Tag_Mix = 0.5f;
float Seen = -1.0f;
std::uint32_t Calls = 0;

int On_Mix() {
  Seen = Tag_Mix;
  ++Calls;
  if (Tag_Mix <= 0.1f) Tag_Mix = 0.1f;
  if (Tag_Mix >= 0.9f) Tag_Mix = 0.9f;
  return 1;
}

struct Entry {
  const char* name;
  void* storage;
  Var_Type type;
  Var_Callback callback;
};

const Entry Entries[] = {
    {"$TAG_MIX", &Tag_Mix, Var_Float, &On_Mix},
    {"$STAND_IN_MIX_SEEN", &Seen, Var_Float, nullptr},
    {"$STAND_IN_MIX_CALLS", &Calls, Var_Unsigned | Var_Int, nullptr},
};
constexpr int Entry_Nb = sizeof Entries / sizeof Entries[0];
char* Names[Entry_Nb];

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return "label stand-in"; }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  for (int i = 0; i < Entry_Nb; ++i) Names[i] = const_cast<char*>(Entries[i].name);
  *names = Names;
  return Entry_Nb;
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  for (const Entry& e : Entries) {
    if (name == nullptr || std::strcmp(e.name, name) != 0) continue;
    if (count != nullptr) *count = 1;
    if (type != nullptr) *type = e.type;
    if (callback != nullptr) *callback = e.callback;
    return e.storage;
  }
  return nullptr;
}
