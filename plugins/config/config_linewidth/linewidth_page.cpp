// "Config Basic Thickness": whether the 2D slices take their thickness from the slice spacing.
#include "core/model/change_words.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_load_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"no", "yes", nullptr};

config_choice::Page page{
    .shell = config_page::Shell({"Config Basic Thickness", "Config Basic Thickness", "104 BASIC", "config_basic"}),
    .layout = config_choice::Layout::Framed,
    .caption = "Thickness from spacing ?",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Index,
    .variable = var_names::LOAD_FLAG_THICKNESS,
    .line = "load: thickness %d\n",
    .update = UPDATE_TREE | UPDATE_2D,
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
