// "Save Geometry": enabled while the GPU pipeline holds a surface object in
// $CUDA_GEOM. It also owns the "Geom" word and $GEOM_FLAG_CENTER (whether
// saved geometries are centred), read by the pipeline's geometry functions.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/model/module_variables.h"
#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"
#include "plugins/menu/menu_entry.h"

namespace {

std::uint8_t Center = 0;

const module_words::Var_Entry kVars[] = {
    {"$GEOM_FLAG_CENTER", &Center, Var_Unsigned | Var_Char, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// A whole argument read as a decimal integer (kept to its low byte).
bool Read_Decimal(const char* text, long* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = v;
  return true;
}

bool Surface_Exists() {
  int count = 0;
  void** geom = static_cast<void**>(Fct_Variable_Get("$CUDA_GEOM", &count, nullptr, nullptr, 1));
  return geom != nullptr && *geom != nullptr;
}

}  // namespace

MENU_ENTRY_NAMES(menu_texts::Export_Mesh)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Export_Mesh.trace_name, window, width, height);
  return Surface_Exists() ? 1 : 0;
}

// The copy of the GPU surface into a mesh is not part of this build yet.
VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Export_Mesh.trace_name);
  menu_entry::Not_Built(menu_texts::Surface_To_Mesh);
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return menu_texts::Geom_Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(menu_texts::Geom_Help);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "center", 3)) return 0;
  if (!Script_Arg_Check(menu_texts::Geom_Usage_Center, nb_arg, 2)) return 1;
  long value = 0;
  if (!Read_Decimal(args[1], &value)) {
    Script_Arg_Error(2, "%s", menu_texts::Geom_Bad_Value);
    return 1;
  }
  std::atomic_ref<std::uint8_t>(Center).store(static_cast<std::uint8_t>(value & 0xFF));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, menu_texts::Geom_Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
