// "Config VR GLI Factor": how fast grey-level editing works in the headset,
// the GPU module's editing speed factor.
#include <cstdio>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/shared_word.h"
#include "platform/os/os_export.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"0.5", "1", "1.5", "2.0", "2.5", "3.0", "5.0", "7.5", "10.0", "15.0", "20.0", nullptr};

void Read(config_choice::Page& p) {
  const float* speed = cuda_vars::edit_speed.Get();
  if (speed == nullptr) return;
  const float v = Shared_Load(speed);
  for (int i = 0; i < p.Option_Count(); ++i)
    if (float(config_choice::Option_Number(p, i)) >= v) {
      p.Set_Choice(i);
      return;
    }
}

double Factor(const config_choice::Page& p) { return config_choice::Option_Number(p, p.Choice()); }

// The sculpt workers read the factor at each stroke.
void Apply(config_choice::Page& p) {
  if (float* speed = cuda_vars::edit_speed.Get()) Shared_Store(speed, float(Factor(p)));
}

void Save(config_choice::Page& p, FILE* file) { std::fprintf(file, "Sculpt: gli_factor  %.2f\n", Factor(p)); }

config_choice::Page page{
    .shell = config_page::Shell({"Config VR GLI Factor", "Config VR GLI Factor", "302 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "GLI Edition speed factor:",
    .options = Options,
    .behaviour = {Read, Apply, Save},
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
