// The colour map module: the five grey-level colour maps ($COLORMAP_GLI_*)
// the frame display maps grey levels through, and the colours of filler and
// invalid pixels. The maps are built once, at Init.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/services/script_types.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_lut_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_lut/colour_maps.h"
#include "plugins/system/system_lut/lut_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint16_t Size_Start = 4096;
// $COLORMAP_GLI_CUR and $COLORMAP_GLI_NB are plain script variables: the
// table has a slot for every value the index can hold, so a bad index finds
// a NULL map (which its readers refuse) instead of memory past the table.
constexpr std::size_t Table_Slots = 65536;

struct Values {
  std::uint16_t nb = colour_maps::Map_Nb;
  std::uint16_t cur = 0;
  alignas(4) std::uint8_t fill[4] = {150, 150, 170, 255};
  alignas(4) std::uint8_t invalid[4] = {128, 64, 64, 255};
  std::uint16_t size = Size_Start;
  std::uint8_t** maps = nullptr;  // malloc'd table of Table_Slots pointers, the first Map_Nb set
};
Values V;

using module_words::Var_Entry;
const Var_Entry Vars[] = {
    {var_names::COLORMAP_GLI_NB, &V.nb, 0x8020, 1},     {var_names::COLORMAP_GLI_CUR, &V.cur, 0x8020, 1},
    {var_names::COLORMAP_GLI_FILL, V.fill, 0x0800, 1},  {var_names::COLORMAP_GLI_INVALID, V.invalid, 0x0800, 1},
    {var_names::COLORMAP_GLI_SIZE, &V.size, 0x8020, 1}, {var_names::COLORMAP_GLI_PT, &V.maps, 0x6000, 0},
};
constexpr int Var_Nb = sizeof Vars / sizeof Vars[0];
char* Var_Names[Var_Nb];

void Maps_Free() {
  if (V.maps != nullptr)
    for (int k = 0; k < colour_maps::Map_Nb; ++k) std::free(V.maps[k]);
  std::free(V.maps);
  V.maps = nullptr;
  V.nb = 0;
}

int Maps_Create() {
  Maps_Free();
  V.maps = static_cast<std::uint8_t**>(std::calloc(Table_Slots, sizeof(std::uint8_t*)));
  if (V.maps == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, lut_texts::Source, lut_texts::Var_Table, colour_maps::Map_Nb, 8);
    return 0;
  }
  V.nb = colour_maps::Map_Nb;
  // A map needs two entries to ramp; anything less is built at the start size.
  if (V.size < 2) V.size = Size_Start;
  for (int k = 0; k < colour_maps::Map_Nb; ++k) {
    V.maps[k] = static_cast<std::uint8_t*>(std::malloc(std::size_t(colour_maps::Capacity) * 4));
    if (V.maps[k] == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, lut_texts::Source, lut_texts::Var_Map, V.size, 4);
      Maps_Free();
      return 0;
    }
    colour_maps::Fill(k, V.size, V.maps[k]);
  }
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(lut_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", lut_texts::Trace_Init);
  return Maps_Create();
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", lut_texts::Trace_Exit);
  Maps_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(Vars, Var_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, lut_texts::Trace_Var_Get, name != nullptr ? name : "");
  void* storage = module_words::Get(Vars, Var_Nb, name, count, type, callback);
  if (storage == &V.maps && count != nullptr) *count = V.maps != nullptr ? V.nb : 0;
  return storage;
}
