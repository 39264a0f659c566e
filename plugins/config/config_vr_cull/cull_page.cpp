// "Config VR BackFace": whether the headset removes back faces.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Offers an Off/On choice for VR_BACKFACE without functions of its own, leaving the work to the
// shared Low_Byte_Text behaviour.
const char* const Options[] = {"Off", "On", nullptr};

// The line takes %s, which suits a text behaviour, not an index one.
config_choice::Page page{
    .shell = config_page::Shell({"Config VR BackFace", "Config VR BackFace", "308 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Back face removal:",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Text,
    .variable = var_names::VR_BACKFACE,
    .line = "VR: backface \"%s\"\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
