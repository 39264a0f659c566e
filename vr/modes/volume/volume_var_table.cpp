// The table of the mode's variables that the host asks for by name.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_volume_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/messages.h"
#include "vr/modes/volume/volume_texts.h"
#include "vr/modes/volume/volume_vars.h"

namespace {

namespace vars = volume_vr::vars;

// Each row pairs a public name with an address in volume_vr::vars, a type word and a count.
// Register and Get below are both handed this table, so the names offered and the names looked up
// come from the same rows.
const module_words::Var_Entry Volume_Vars[] = {
    {var_names::VR_DATA_NB, &vars::data_nb, Var_Type(0x8040), 1},
    {var_names::VR_DATA_PT, &vars::data_pt, Var_Type(0xC040), 1},
    {var_names::VOXEL_BORDER, &vars::border, Var_Type(0x8010), 1},
    {var_names::VOXEL_SIZE, &vars::size, Var_Type(0x8010), 1},
    {var_names::VOXEL_CLIP_FLAG, &vars::clip_flag, Var_Type(0x8010), 1},
    {var_names::VOXEL_CLIP_VAL, &vars::clip_val, Var_Type(0x4080), 1},
    {var_names::VOXEL_GLI_FLAG, &vars::gli_flag, Var_Type(0x8010), 1},
    {var_names::VOXEL_GLI_VAL, &vars::gli_val, Var_Type(0x80), 1},
    {var_names::VOXEL_GRD_FLAG, &vars::grd_flag, Var_Type(0x8010), 1},
    {var_names::VOXEL_GRD_VAL, &vars::grd_val, Var_Type(0x80), 1},
    {var_names::VOXEL_BCK_FLAG, &vars::bck_flag, Var_Type(0x8010), 1},
    {var_names::VOXEL_BCK_VAL, &vars::bck_val, Var_Type(0x80), 1},
    {var_names::VOXEL_OPACITY, &vars::opacity, Var_Type(0x80), 1},
    {var_names::VOXEL_SLOPE, &vars::slope, Var_Type(0x80), 1},
    {var_names::VOXEL_VIEW_GRD, &vars::view_grd, Var_Type(0x8010), 1},
    {var_names::VOXEL_VIEW_GLI, &vars::view_gli, Var_Type(0x8010), 1},
    {var_names::VOXEL_REJECT, &vars::reject, Var_Type(0x8010), 1},
};
// Derived from the array, so the name list and both calls below follow the table's length.
constexpr int Volume_Var_Nb = sizeof Volume_Vars / sizeof Volume_Vars[0];
// Adding or dropping a row stops the build until this number is changed too.
static_assert(Volume_Var_Nb == 17);
// One slot for each row, in static storage, so the array outlives the call that hands it to
// Register.
char* Volume_Var_Names[Volume_Var_Nb];

}  // namespace

// The host's `names` pointer goes straight to the shared helper, whose result is returned
// unchanged.
VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(Volume_Vars, Volume_Var_Nb, Volume_Var_Names, names);
}

// The trace comes before the lookup, so a name that is not in the table is traced as well. The
// level test skips the message call altogether at lower trace settings.
VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, volume_texts::Trace_Variable, name);
  return module_words::Get(Volume_Vars, Volume_Var_Nb, name, count, type, callback);
}
