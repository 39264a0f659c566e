// "Config Share TAG": whether the series of one study share their labels,
// bit 0x8 of the GPU module's flag word (the label module's "TAG: share").
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/model/module_variables.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"no", "yes", nullptr};
constexpr std::uint32_t Share_Bit = 0x8;

void Read(config_choice::Page& p) {
  std::int64_t v = 0;
  if (config_choice::Owner(var_names::CUDA_FLAG, &v)) p.Set_Choice((v & Share_Bit) != 0 ? 1 : 0);
}

// Other threads change other bits of the word meanwhile; only this one moves.
void Apply(config_choice::Page& p) {
  Var_Type type = 0;
  void* storage = Fct_Variable_Get(var_names::CUDA_FLAG, nullptr, &type, nullptr);
  if (storage == nullptr || (type & Var_Int) == 0) return;
  std::atomic_ref<std::uint32_t> flag(*static_cast<std::uint32_t*>(storage));
  if (p.Choice() != 0)
    flag.fetch_or(Share_Bit);
  else
    flag.fetch_and(~Share_Bit);
}

void Save(config_choice::Page& p, FILE* file) { std::fprintf(file, "TAG: share %s\n", p.Choice() != 0 ? "on" : "off"); }

config_choice::Page page{
    .shell = config_page::Shell({"Config Share TAG", "Config Share TAG", "205 Share", "config_3d"}),
    .layout = config_choice::Layout::Framed,
    .caption = "Share TAG in same series ?",
    .options = Options,
    .behaviour = {Read, Apply, Save},
    .frame_caption_large = true,
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
