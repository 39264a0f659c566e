// The interface module: the "Interface" script word and the $INTERFACE_*
// metrics every panel, the host and the widget layouts read when they lay
// themselves out.
#include <strings.h>

#include <cstdint>

#include "core/services/script_checks.h"
#include "core/services/script_vars.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_ui/interface_state.h"
#include "plugins/system/system_ui/interface_texts.h"
#include "support/utilcore/messages.h"

namespace {

using interface_state::V;

// Name slots that Variable_Register passes to module_words::Register, one for each table entry.
// Static storage keeps the array valid after that call returns.
char* Var_Names[interface_state::Var_Nb];

// The byte variable the registry holds under `name` (normally ours) and the
// callback it gives for it.
std::uint8_t* Registered_Byte(const char* name, std::uint8_t* own, Var_Callback* callback) {
  *callback = nullptr;
  // The callback is cleared first, so a lookup that sets none leaves it null and the caller falls
  // back to its own On_ function. A null storage result likewise falls back to this module's byte
  // in V.
  void* storage = Fct_Variable_Get(name, nullptr, nullptr, callback, 1);
  return storage != nullptr ? static_cast<std::uint8_t*>(storage) : own;
}

// Turns the size word into a column number. "4k" is compared whole, ignoring case, and strcasecmp
// must not get a null, hence the check before it. A word that matches nothing ends in Size_Large,
// so an unknown size acts like "large" and is not refused.
int Size_Word(const char* word) {
  using module_words::Sub_Is;
  if (Sub_Is(word, "small", 3)) return interface_state::Size_Small;
  if (Sub_Is(word, "medium", 3)) return interface_state::Size_Medium;
  if (Sub_Is(word, "big", 3) || Sub_Is(word, "large", 3)) return interface_state::Size_Large;
  if (word != nullptr && strcasecmp(word, "4k") == 0) return interface_state::Size_4K;
  return interface_state::Size_Large;
}

// Stores the column number through the registered byte, then runs the change callback, because the
// byte alone changes no metric. "Interface: size 4K" stores 3, and On_Size then copies column 3
// into the metrics.
int Parse_Size(int nb_arg, char** args) {
  if (!Script_Arg_Check(interface_texts::Usage_Size, nb_arg, 2)) return 1;
  Var_Callback callback = nullptr;
  std::uint8_t* size = Registered_Byte(var_names::INTERFACE_SIZE, &V.size, &callback);
  *size = static_cast<std::uint8_t>(Size_Word(args[1]));
  (void)(callback != nullptr ? callback() : interface_state::On_Size());
  return 1;
}

// Works on the registered byte like Parse_Size. "toggle" reads the byte before writing it: 0
// becomes 1, and a nonzero value becomes 0.
int Parse_Floating(int nb_arg, char** args) {
  if (!Script_Arg_Check(interface_texts::Usage_Floating, nb_arg, 2)) return 1;
  using module_words::Sub_Is;
  Var_Callback callback = nullptr;
  std::uint8_t* floating = Registered_Byte(var_names::INTERFACE_FLOATING, &V.floating, &callback);
  if (Sub_Is(args[1], "on", 2)) {
    *floating = 1;
  } else if (Sub_Is(args[1], "off", 2)) {
    *floating = 0;
  } else if (Sub_Is(args[1], "toggle", 2)) {
    *floating = *floating != 0 ? 0 : 1;
  } else {
    // An unknown word leaves the flag as it was and returns before the callback, so no message is
    // posted for it.
    return 1;
  }
  (void)(callback != nullptr ? callback() : interface_state::On_Floating());
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(interface_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", interface_texts::Trace_Init);
  interface_state::Numbers_Reset();
  // A failed string copy makes Init return 0. The numbers are already at their start values by
  // then, since Numbers_Reset cannot fail.
  return interface_state::Strings_Create();
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", interface_texts::Trace_Exit);
  // Strings_Free also nulls the pointers, so a later Init can free the slots again before filling
  // them.
  interface_state::Strings_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return interface_texts::Name; }

// Help is tested before args[0] is read and returns 0, as an unknown subcommand does. The two
// known subcommands return 1, even when their argument check fails.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(interface_texts::Help);
    return 0;
  }
  if (module_words::Sub_Is(args[0], "size", 4)) return Parse_Size(nb_arg, args);
  if (module_words::Sub_Is(args[0], "floating", 4)) return Parse_Floating(nb_arg, args);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(interface_state::Vars, interface_state::Var_Nb, Var_Names, names);
}

// Passes Callbacks beside Vars; both are indexed alike, so the callback found belongs to the
// variable found.
VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(interface_state::Vars, interface_state::Var_Nb, name, count, type, callback,
                           interface_state::Callbacks);
}
