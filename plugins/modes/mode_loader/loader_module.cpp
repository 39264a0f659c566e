// The load module ("Load"): loads a new image group onto the GPU while no
// mode is current (a current mode rebuilds for itself), on its worker
// (load_build.h), and holds the slice-thickness option the pipeline reads
// when it builds a group. No panel: the module never becomes current, and
// the option is not saved.
#include <cstdint>
#include <cstdlib>

#include "core/model/module_tables.h"
#include "core/model/module_variables.h"
#include "gpu/dispatch/update_load.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_load_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/mode_loader/load_build.h"
#include "plugins/modes/mode_loader/loader_texts.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"

namespace {

constexpr Update_Word Update_Listens = UPDATE_TREE | UPDATE_SELECTION;

constexpr char Usage_Thickness[] = STYLE_BLUE "Load:" STYLE_BLUE " thickness " STYLE_BLACK "val";
constexpr const char* Help_Lines[] = {STYLE_BOLD STYLE_WHITE "------ Load -------------"};

std::uint8_t flag_thickness = 0;

const module_words::Var_Entry kVars[] = {
    {var_names::LOAD_FLAG_THICKNESS, &flag_thickness, Var_Type(Var_Unsigned | Var_Char), 1}};
constexpr int kVar_Nb = 1;
char* Var_Names[kVar_Nb];

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(loader_texts)
VORLAN_MODULE_SORT_ENTRY(loader_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return "Load"; }

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "Mode Cuda Load: Exit");
  load_build::Stop();
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  // Every update pass comes here: traced only when tracing in depth.
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace, "Mode Cuda Load: Update_A(flag:%016llx)", static_cast<unsigned long long>(word));
  if (Fct_Variable_Get(var_names::WINDOW_PT, nullptr, nullptr, nullptr, 1) == nullptr) return 0;
  Cuda_Update_DB_Settle();
  // From the first pass on, before any read: lines wait for the builds.
  load_build::Install();
  const bool new_data = (word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & UPDATE_2D) != 0;
  // Built on the module's worker: the windows answer meanwhile, and the
  // next line waits for it.
  if (new_data && (Vorlan_Module_Cur & 0xFFFF) == 0xFFFF) load_build::Request();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, "Mode Cuda Load: Script_Parse(nb_arg=%d)", nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(Help_Lines);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "thi", 3)) return 0;
  // A wrong count still counts as handled, as scripts expect; the check
  // flags it so it is not lost.
  if (tool_frame::Count_Is(Usage_Thickness, nb_arg, 2))
    flag_thickness = static_cast<std::uint8_t>(std::strtol(args[1], nullptr, 10));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, "Mode Cuda Load: Variable_Get(%s)", name);
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
