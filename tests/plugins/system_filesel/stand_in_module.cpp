// A stand-in System plug-in for the file and selection tests: it owns the
// window list and the colour scheme's black and white points, which the
// modules of their own are not built yet to provide. The tests fill the
// storage through the variables' addresses.
#include <cstring>

#include "core/services/script_types.h"
#include "platform/os/os_export.h"

class Vorlan_Window;

namespace {

std::int32_t Window_Nb = 0;
Vorlan_Window* Window_Pt[10] = {};  // in place, as the model reads it
Vorlan_Window* Window_Cur = nullptr;
float Color_Val_Min = -1024.0f;
float Color_Val_Max = 4096.0f;

struct Entry {
  const char* name;
  void* storage;
  Var_Type type;
};

const Entry Entries[] = {
    {"$COLOR_VAL_MAX", &Color_Val_Max, Var_Float},
    {"$COLOR_VAL_MIN", &Color_Val_Min, Var_Float},
    {"$WINDOW_CUR", &Window_Cur, Var_Pointer},
    {"$WINDOW_NB", &Window_Nb, Var_Unsigned | Var_Int},
    {"$WINDOW_PT", Window_Pt, Var_Array | Var_Pointer},
};
char* Names[sizeof Entries / sizeof Entries[0]];

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return "stand-in"; }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  const int n = int(sizeof Entries / sizeof Entries[0]);
  for (int i = 0; i < n; ++i) Names[i] = const_cast<char*>(Entries[i].name);
  *names = Names;
  return n;
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  for (const Entry& e : Entries) {
    if (std::strcmp(e.name, name) != 0) continue;
    if (count != nullptr) *count = e.storage == Window_Pt ? 10 : 1;
    if (type != nullptr) *type = e.type;
    if (callback != nullptr) *callback = nullptr;
    return e.storage;
  }
  return nullptr;
}
