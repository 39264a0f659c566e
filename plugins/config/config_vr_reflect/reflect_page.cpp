// "Config VR Mirror": which eye's view the desktop window mirrors.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Offers four mirror choices for VR_MIRROR through the shared Low_Byte_Text behaviour, with no
// functions of its own.
const char* const Options[] = {"Off", "Right eye", "Left eye", "Anaglyph", nullptr};

// The quotes in the line keep a choice with a space, such as "Right eye", together.
config_choice::Page page{
    .shell = config_page::Shell({"Config VR Mirror", "Config VR Mirror", "305 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Mirror VR world:",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Text,
    .variable = var_names::VR_MIRROR,
    .line = "VR: mirror \"%s\"\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
