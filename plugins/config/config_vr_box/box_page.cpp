// "Config VR Frame": whether the interactive frame is controlled by hand.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"Off", "On", nullptr};

config_choice::Page page{
    .shell = config_page::Shell({"Config VR Frame", "Config VR Frame", "308 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Intercative Frame ctrl:",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Text,
    .variable = var_names::VR_FRAME,
    .line = "VR: frame \"%s\"\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
