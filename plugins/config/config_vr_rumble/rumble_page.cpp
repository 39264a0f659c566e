// "Config VR Haptic": how strongly the controllers answer by vibrating.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Offers a haptic strength for VR_HAPTIC through the shared Low_Byte_Index behaviour. Each
// position equals its number, "Off" being 0 and "7" being 7, so inserting or reordering options
// would shift the strengths.
const char* const Options[] = {"Off", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullptr};

config_choice::Page page{
    .shell = config_page::Shell({"Config VR Haptic", "Config VR Haptic", "306 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Haptic feedback factor:",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Index,
    .variable = var_names::VR_HAPTIC,
    .line = "VR: Haptic  %d\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
