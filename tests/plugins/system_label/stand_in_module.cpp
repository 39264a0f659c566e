// A stand-in System plug-in for the label tests: the variables of other
// modules the label module reads or writes (window list, frame and point
// under the cursor, GPU flags, the saved labels' file-name suffix). The
// tests fill the storage through the variables' addresses.
#include <cstdint>
#include <cstdlib>

#include "core/model/geometry_types.h"
#include "core/services/script_types.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"

class Vorlan_Window;
class Vorlan_2D;

namespace {

std::uint32_t Window_Nb = 0;
Vorlan_Window* Window_Pt[10] = {};  // in place, as the model reads it
Vorlan_Window* Window_Cur = nullptr;
Vorlan_2D* Frame_Ovr = nullptr;
Point_2D Mouse_Frm{SPACE_FRAME};
std::uint32_t Cuda_Flag = 0;
std::uint8_t Suffix_Flag = 0;
char* Suffix_Name = nullptr;

const module_words::Var_Entry kVars[] = {
    {"$WINDOW_NB", &Window_Nb, Var_Unsigned | Var_Int, 1},
    {"$WINDOW_PT", Window_Pt, Var_Array | Var_Pointer, 10},
    {"$WINDOW_CUR", &Window_Cur, Var_Pointer, 1},
    {"$FRAME_OVR", &Frame_Ovr, Var_Pointer, 1},
    {"$MOUSE_FRM", &Mouse_Frm, Var_Pointer, 1},
    {"$CUDA_FLAG", &Cuda_Flag, Var_Unsigned | Var_Int, 1},
    {"$FILE_TAG_SUFFIX_FLAG", &Suffix_Flag, Var_Unsigned | Var_Char, 1},
    {"$FILE_TAG_SUFFIX_NAME", &Suffix_Name, Var_String, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Names[kVar_Nb];

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return "stand-in"; }

VORLAN_PLUGIN_ENTRY int Exit() {
  std::free(Suffix_Name);
  Suffix_Name = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
