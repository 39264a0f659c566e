// The key bindings module: the "Key" script word, the key-name table
// ($KEY_NAME) and the bindings ($KEY_CODE) the host runs for keys no window
// or module took. It sorts right after the first System module, so the
// table exists before any other module's Init binds its default keys.
#include <cstdint>
#include <string>

#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_hotkeys_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_hotkeys/key_bindings.h"
#include "plugins/system/system_hotkeys/key_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

using key_bindings::Code_Nb;
using key_bindings::Code_Pt;
using key_bindings::Name_Nb;
using key_bindings::Name_Pt;

// The entries hold the addresses of the array pointers and of their counts, not the arrays, so
// they stay valid when a new binding moves Code_Pt or Free_All clears it.
const module_words::Var_Entry kVars[] = {
    {var_names::KEY_NAME, &Name_Pt, 0x6003, 0, &Name_Nb},
    {var_names::KEY_CODE, &Code_Pt, 0x6003, 0, &Code_Nb},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// True while the script engine has its loading flag set; Map then drops both its echo and the
// remapping warning.
bool Starting() { return (Script_Flag_Get() & Script_Flag_Loading) != 0; }

// Lists in the order the keys were first bound, since a remap replaces the script in place.
// Name_Of gives the first table name for the code, which need not be the one used to bind it.
int List(int nb_arg) {
  if (!Script_Arg_Check(key_texts::Usage_List, nb_arg, 1)) return 0;
  for (std::uint32_t i = 0; i < Code_Nb; ++i)
    Error_Fct(hwnd, Level_Report, key_texts::List_Line, key_bindings::Name_Of(Code_Pt[i].code),
              Code_Pt[i].script != nullptr ? Code_Pt[i].script : "");
  return 1;
}

// Expects key name, "map" and script, as in "CTRL_Z" map "undo: undo". An unknown key name still
// returns 1, because Keyboard_Add_Script only warns about it.
int Map(int nb_arg, char** args) {
  if (!Script_Arg_Check(key_texts::Usage_Map, nb_arg, 3)) return 0;
  // The quotes are stripped from local copies, so the echo below shows the arguments as they came.
  std::string name = args[0] != nullptr ? args[0] : "";
  std::string script = args[2] != nullptr ? args[2] : "";
  (void)Str_Strip_Quotes(name.data());
  (void)Str_Strip_Quotes(script.data());
  const bool quiet = Starting();
  if (!quiet)
    Error_Fct(hwnd, Level_Thread, key_texts::Map_Echo, args[0] != nullptr ? args[0] : "",
              args[1] != nullptr ? args[1] : "", args[2] != nullptr ? args[2] : "");
  key_bindings::Keyboard_Add_Script(name.c_str(), script.c_str(), quiet);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(key_texts)
VORLAN_MODULE_SORT_ENTRY(key_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", key_texts::Trace_Init);
  // A failed table allocation makes Init return 0.
  return key_bindings::Names_Create();
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", key_texts::Trace_Exit);
  key_bindings::Free_All();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return key_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, key_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(key_texts::Help);
    return 0;
  }
  if (module_words::Sub_Is(args[0], "list", 3)) return List(nb_arg);
  // The word "map" comes second, after the key name, so the count is checked before args[1] is
  // read.
  if (nb_arg >= 2 && module_words::Sub_Is(args[1], "map", 3)) return Map(nb_arg, args);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, key_texts::Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
