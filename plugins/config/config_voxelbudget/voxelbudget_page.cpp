// "Config 3D Nb Voxel": how many voxels per gigabyte of GPU memory the
// resampled copies of the 2D nodes may take. A new budget drops those
// copies and the current GPU group, so it is applied only when it changes
// and only after the write module's unsaved-labels question let it.
#include <cstdint>
#include <cstdio>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/change_words.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_reslice_names.h"
#include "plugins/config/common/choice_page.h"
#include "plugins/config/common/config_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr std::uint32_t Values[] = {1000000,  2500000,  5000000,  7500000, 10000000,
                                    12500000, 15000000, 17500000, 20000000};
constexpr int Count = int(sizeof Values / sizeof Values[0]);

const char* const* Texts() {
  static char texts[Count][Int_Text_Size];
  static const char* table[Count + 1] = {};
  for (int i = 0; i < Count; ++i) table[i] = Int_2_Str(Values[i], texts[i]);
  return table;
}

std::uint32_t Chosen(const config_choice::Page& p) {
  const int i = p.Choice();
  return Values[i >= 0 && i < Count ? i : 0];
}

// The choice as the page was opened: Apply acts only when the user moved it.
int Opened = -1;

void Read(config_choice::Page& p) {
  std::int64_t v = 0;
  if (config_choice::Owner(var_names::RESLICE_VOXEL_CUDA, &v)) {
    for (int i = 0; i < Count; ++i)
      if (Values[i] >= std::uint32_t(v)) {
        p.Set_Choice(i);
        break;
      }
  }
  Opened = p.Choice();
}

// The write module asks about unsaved work and saves it when told; 1 when
// the copies may go.
bool Labels_May_Go() {
  const std::uint32_t* flag = cuda_vars::flag.Get();
  if (flag == nullptr || (Shared_Load(flag) & CUDA_FLAG_UNSAVED) == 0) return true;
  return Script_Read_Line("write: tag 2") == 1;
}

void Apply(config_choice::Page& p) {
  std::int64_t current = 0;
  const bool known = config_choice::Owner(var_names::RESLICE_VOXEL_CUDA, &current);
  const std::uint32_t chosen = Chosen(p);
  if (p.Choice() == Opened || (known && std::uint32_t(current) == chosen)) return;
  if (!Labels_May_Go()) {
    Error_Fct(hwnd, Level_Warning, config_texts::Budget_Kept, Int_2_Str(std::uint32_t(current)));
    Read(p);
    if (p.shell.Visible()) p.selector[0].Adjust();
    return;
  }
  (void)config_page::Write_Number(var_names::RESLICE_VOXEL_CUDA, chosen);
  Cuda_Car_Reset(nullptr);
  if (Vorlan_2D** group = cuda_vars::group.Get()) Shared_Publish(group, nullptr);
  Opened = p.Choice();
  config_choice::Broadcast(UPDATE_TREE | UPDATE_2D);
}

void Save(config_choice::Page& p, FILE* file) { std::fprintf(file, "reslice: voxel %d\n", int(Chosen(p))); }

config_choice::Page page{
    .shell = config_page::Shell({"Config 3D Nb Voxel", "Config 3D NbVoxel", "201 3D", "config_3d"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Max nb of Voxel per Gb GPU RAM:",
    .options = Texts(),
    .behaviour = {Read, Apply, Save},
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
