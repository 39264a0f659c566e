// The grey-level module: how the colour components of colour images are
// shown ($GLI_COLOR_*) and the size of the grey-level histogram
// ($GLI_HISTO_*). The frame loading, the colour mapping and the histogram
// panel give the values their meaning; this module only holds them.
#include <cstdint>

#include "core/model/broadcast.h"
#include "core/services/script_types.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_grey_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/messages.h"

namespace grey_texts {
inline constexpr char Name[] = "GLI";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
}  // namespace grey_texts

namespace {

constexpr char Trace_Var_Get[] = "System GLI: Variable_Get(%s)";
constexpr char Trace_Update[] = "System GLI: Variable_Update_GLI()";

// The frames reload their grey levels and histograms, then every frame is
// drawn again.

struct Values {
  std::uint8_t component = 0;
  std::uint8_t display = 0;
  std::uint16_t bins_max = 4096;
  std::uint16_t bins_nb = 0;  // written by the histogram panel
};
Values V;

int On_Grey() {
  Error_Fct(hwnd, Level_Trace_7, "%s", Trace_Update);
  (void)Fct_Update(UPDATE_GREY_SETTINGS | UPDATE_DISPLAY_GLI | UPDATE_SELECTION_2D, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(DRAW_DB_OPENGL.Nth(1), nullptr, nullptr, nullptr);
  return 1;
}

using module_words::Var_Entry;
const Var_Entry Vars[] = {
    {var_names::GLI_COLOR_COMPONENT, &V.component, 0x8010, 1},
    {var_names::GLI_COLOR_DISPLAY, &V.display, 0x8010, 1},
    {var_names::GLI_HISTO_BINS_MAX, &V.bins_max, 0x8020, 1},
    {var_names::GLI_HISTO_BINS_NB, &V.bins_nb, 0x8022, 1},
};
constexpr int Var_Nb = sizeof Vars / sizeof Vars[0];
const Var_Callback Callbacks[Var_Nb] = {&On_Grey, &On_Grey, &On_Grey, nullptr};
char* Var_Names[Var_Nb];

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(grey_texts)

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(Vars, Var_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(Vars, Var_Nb, name, count, type, callback, Callbacks);
}
