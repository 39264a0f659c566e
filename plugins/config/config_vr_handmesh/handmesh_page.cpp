// "Config VR Hand Model": the hand model drawn in the headset.
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"None", "Cube", "Touch", nullptr};

config_choice::Page page{
    .shell = config_page::Shell({"Config VR Hand Model", "Config VR Hand Model", "303 VR", "config_vr"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Hand model to display:",
    .options = Options,
    .behaviour = config_choice::Index_Text,
    .variable = var_names::VR_HAND_MODEL,
    .line = "VR: model %s\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
