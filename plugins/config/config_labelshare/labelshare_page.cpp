// "Config Share TAG": whether the series of one study share their labels,
// CUDA_FLAG_SHARE_TAG of the GPU module's flag word (the label module's
// "TAG: share").
#include <cstdint>
#include <cstdio>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "platform/os/os_export.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"no", "yes", nullptr};

void Read(config_choice::Page& p) {
  if (const std::uint32_t* flag = cuda_vars::flag.Get())
    p.Set_Choice((Shared_Load(flag) & CUDA_FLAG_SHARE_TAG) != 0 ? 1 : 0);
}

// Other threads change other bits of the word meanwhile; only this one moves.
void Apply(config_choice::Page& p) {
  std::uint32_t* flag = cuda_vars::flag.Get();
  if (flag == nullptr) return;
  if (p.Choice() != 0)
    Shared_Set_Bits(flag, CUDA_FLAG_SHARE_TAG);
  else
    Shared_Clear_Bits(flag, CUDA_FLAG_SHARE_TAG);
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
