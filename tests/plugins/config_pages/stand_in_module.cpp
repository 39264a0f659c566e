// A stand-in System plug-in for the configuration page tests: the variables
// of the modules that own the pages' settings and are not loaded by the
// tests, the broadcast word the pages' updates land in, and a "write" word
// standing for the write module's unsaved-labels question: it counts the
// lines it gets and answers what $STAND_IN_WRITE_ANSWER says.
#include <cstdint>

#include "core/services/script_types.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"

namespace {

std::uint64_t Flag_Update = 0;
std::uint32_t Overlay_2D = 0;
std::uint8_t Thickness = 0;
std::uint32_t Voxels = 0;
std::uint16_t Transfo = 0;
std::uint8_t Center = 0;
std::uint32_t Overlay_3D = 0;
std::uint32_t Cuda_Flag = 0;
void* Cuda_Group = nullptr;
float Edit_Speed = 0;
std::uint16_t Handedness = 0;
std::uint16_t Hand_Model = 0;
std::uint8_t Box = 0;
std::uint8_t Mirror = 0;
std::uint8_t Haptic = 0;
std::uint8_t Backface = 0;
std::uint8_t Frame = 0;
std::int32_t Write_Answer = 1;
std::int32_t Write_Asked = 0;

const module_words::Var_Entry kVars[] = {
    {"$FLAG_UPDATE", &Flag_Update, Var_Unsigned | Var_Long, 1},
    {"$OVERLAY_2D", &Overlay_2D, Var_Unsigned | Var_Int, 1},
    {"$LOAD_FLAG_THICKNESS", &Thickness, Var_Unsigned | Var_Char, 1},
    {"$RESLICE_VOXEL_CUDA", &Voxels, Var_Unsigned | Var_Int, 1},
    {"$TRANSFO_INTERFACE", &Transfo, Var_Unsigned | Var_Short, 1},
    {"$GEOM_FLAG_CENTER", &Center, Var_Unsigned | Var_Char, 1},
    {"$OVERLAY_3D", &Overlay_3D, Var_Unsigned | Var_Int, 1},
    {"$CUDA_FLAG", &Cuda_Flag, Var_Unsigned | Var_Int, 1},
    {"$CUDA_GROUP", &Cuda_Group, Var_Pointer, 1},
    {"$CUDA_EDIT_SPEED", &Edit_Speed, Var_Float, 1},
    {"$VR_HANDEDNESS", &Handedness, Var_Unsigned | Var_Short, 1},
    {"$VR_HAND_MODEL", &Hand_Model, Var_Unsigned | Var_Short, 1},
    {"$VR_BOX", &Box, Var_Unsigned | Var_Char, 1},
    {"$VR_MIRROR", &Mirror, Var_Unsigned | Var_Char, 1},
    {"$VR_HAPTIC", &Haptic, Var_Unsigned | Var_Char, 1},
    {"$VR_BACKFACE", &Backface, Var_Unsigned | Var_Char, 1},
    {"$VR_FRAME", &Frame, Var_Unsigned | Var_Char, 1},
    {"$STAND_IN_WRITE_ANSWER", &Write_Answer, Var_Int, 1},
    {"$STAND_IN_WRITE_ASKED", &Write_Asked, Var_Int, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Names[kVar_Nb];

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return "config stand-in"; }

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return "Write"; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int, char**) {
  ++Write_Asked;
  return Write_Answer;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
