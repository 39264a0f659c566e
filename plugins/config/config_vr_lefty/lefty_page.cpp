// "Config VR Handedness": the user's dominant hand in the headset.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Offers a Right/Left choice for VR_HANDEDNESS, described by data alone and run by the shared
// Index_Text behaviour.
const char* const Options[] = {"Right", "Left", nullptr};

// The behaviour and the line's %s belong together; an index behaviour would need %d.
config_choice::Page page{
    .shell = config_page::Shell({"Config VR Handedness", "Config VR Handedness", "301 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Your dominant hand is:",
    .options = Options,
    .behaviour = config_choice::Index_Text,
    .variable = var_names::VR_HANDEDNESS,
    .line = "VR: handedness %s\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
