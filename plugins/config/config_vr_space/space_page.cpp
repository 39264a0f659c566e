// "Config VR Room": whether the headset shows the surrounding room.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Offers an Off/On choice for VR_BOX, with the shared Low_Byte_Text behaviour doing the work.
const char* const Options[] = {"Off", "On", nullptr};

// The line's %s stands without quotes, which suits options of a single word like these.
config_choice::Page page{
    .shell = config_page::Shell({"Config VR Room", "Config VR Room", "304 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Display surrounding room:",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Text,
    .variable = var_names::VR_BOX,
    .line = "VR: box %s\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
