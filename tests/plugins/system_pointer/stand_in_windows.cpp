// A stand-in System plug-in for the mouse module's tests: it owns the window
// list and hands out the model's root of the 2D tree, which the window and
// database modules would otherwise provide. Tests fill the storage through
// the addresses.
#include <cstdint>

#include "core/model/database_store.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"

class Vorlan_Window;

namespace {

std::int32_t Window_Nb = 0;
Vorlan_Window* Window_Pt[10] = {};  // in place, as the model reads it
Vorlan_Window* Window_Cur = nullptr;
Vorlan_Window* Window_Ovr = nullptr;

constexpr int Var_Nb = 5;
const module_words::Var_Entry Vars[Var_Nb] = {
    {"$DB_2D_ROOT_PT", &Model_2D_Store().root, Var_Pointer, 1},
    {"$WINDOW_CUR", &Window_Cur, Var_Pointer, 1},
    {"$WINDOW_NB", &Window_Nb, Var_Unsigned | Var_Int, 1},
    {"$WINDOW_OVR", &Window_Ovr, Var_Pointer, 1},
    {"$WINDOW_PT", Window_Pt, Var_Array | Var_Pointer, 10},
};
char* Names[Var_Nb];

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return "pointer stand-in"; }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) { return module_words::Register(Vars, Var_Nb, Names, names); }

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(Vars, Var_Nb, name, count, type, callback);
}
