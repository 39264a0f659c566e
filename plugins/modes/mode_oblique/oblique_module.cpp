// The reslice settings ("Reslice"): the voxel budget per GiB of device
// memory and the six clip bounds with which the pipeline's reslice stage
// resamples the loaded data into the GPU volume, and the "Reslice:" line
// that sets the budget. No panel: the module never becomes current.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/model/broadcast.h"
#include "core/model/database.h"
#include "core/model/module_variables.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_reslice_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/mode_oblique/oblique_texts.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint32_t Default_Budget = 10000000;

#define OBLIQUE_USAGE STYLE_BLUE "Reslice: voxel " STYLE_BLACK STYLE_OBLIQUE "val"
constexpr char Usage_Voxel[] = OBLIQUE_USAGE;
constexpr const char* Help_Lines[] = {STYLE_BOLD STYLE_WHITE "------ 001Reslice commands -------------", OBLIQUE_USAGE};
#undef OBLIQUE_USAGE
constexpr char Refused[] = "Invalid Reslice voxel value (%s) must be a whole number from 1 to 4294967295";
constexpr char Save_Budget[] = "; --- Nb of Voxels per Gb of CUDA RAM ---\n; Reslice: voxel val \nReslice: voxel %u\n\n";

std::uint32_t voxel_cuda = Default_Budget;
std::int32_t clip[6] = {};
std::int32_t* clip_pt = clip;

// A single bound changed: the 2D database follows the new clip.
int Database_Refresh() {
  if (Database_2D_Cleanup() != 0) (void)Database_2D_Tree_Generate();
  return 1;
}

constexpr Var_Type I32 = Var_Int;
const module_words::Var_Entry kVars[] = {
    {var_names::RESLICE_VOXEL_CUDA, &voxel_cuda, Var_Type(Var_Unsigned | Var_Int), 1},
    {var_names::RESLICE_CLIP, &clip_pt, Var_Type(Var_Array | Var_Int), 6},
    {"$RESLICE_CLIP_X_MIN", &clip[0], I32, 1},
    {"$RESLICE_CLIP_X_MAX", &clip[1], I32, 1},
    {"$RESLICE_CLIP_Y_MIN", &clip[2], I32, 1},
    {"$RESLICE_CLIP_Y_MAX", &clip[3], I32, 1},
    {"$RESLICE_CLIP_Z_MIN", &clip[4], I32, 1},
    {"$RESLICE_CLIP_Z_MAX", &clip[5], I32, 1},
};
const Var_Callback kCallbacks[] = {nullptr,          nullptr,          Database_Refresh, Database_Refresh,
                                   Database_Refresh, Database_Refresh, Database_Refresh, Database_Refresh};
constexpr int kVar_Nb = 8;
char* Var_Names[kVar_Nb];

// A budget is a whole positive number: 0 would leave the reslice stage no
// voxel to make, and text is no budget at all.
bool Budget_Of(const char* text, std::uint32_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || text[0] == '-' || v == 0 || v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(oblique_texts)
VORLAN_MODULE_SORT_ENTRY(oblique_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return "Reslice"; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "Mode Cuda_Reslice: Init");
  for (std::int32_t& bound : clip) bound = 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "Mode Cuda_Reslice: Exit");
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, "Mode Cuda Reslice: Script_Parse(nb_arg=%d)", nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(Help_Lines);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "vox", 3)) return 0;
  if (!tool_frame::Count_Is(Usage_Voxel, nb_arg, 2)) return 0;
  std::uint32_t budget = 0;
  if (!Budget_Of(args[1], &budget)) {
    Error_Fct(hwnd, Level_Warning, Refused, args[1]);
    return -1;
  }
  voxel_cuda = budget;
  (void)Fct_Update(UPDATE_FILES, nullptr, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(std::FILE* file) {
  if (voxel_cuda == Default_Budget) return -1;
  if (file != nullptr) std::fprintf(file, Save_Budget, unsigned(voxel_cuda));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, "Mode Cuda_Reslice: Variable_Get(%s)", name);
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}
