// The macro module: the "Macro" script word. The macros live in the script
// engine, which also owns the listing and printing of its own table; the
// module only makes that reachable as a command word.
#include "core/services/script_macros.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/system/system_aliases/aliases_texts.h"
#include "support/utilcore/messages.h"

VORLAN_MODULE_TEXT_ENTRIES(aliases_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return aliases_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, aliases_texts::Trace_Parse, nb_arg);
  return Script_Macro_Script_Read(nb_arg, args);
}
