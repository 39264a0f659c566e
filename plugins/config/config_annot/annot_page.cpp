// "Config Basic Overlay": the 2D overlays shown by default, one bit each.
#include "core/model/change_words.h"
#include "platform/os/os_export.h"
#include "plugins/config/common/choice_page.h"
#include "plugins/tools/tool_annot2d/tool_annot2d_names.h"

namespace {

// The null entry ends the list, so a new name goes before it.
const char* const Options[] = {"number", "name", "patient", "technical", nullptr};

// The line's %08X pads the mask to eight hexadecimal digits: with bits 0 and 2 set it reads
// "overlay: 2D 00000005".
config_choice::Page page{
    .shell = config_page::Shell({"Config Basic Overlay", "Config Basic Overlay", "103 BASIC", "config_basic"}),
    .layout = config_choice::Layout::List_Many,
    .caption = "Default Overlays",
    .options = Options,
    .behaviour = config_choice::Bits,
    .list_height = 60,
    .variable = var_names::OVERLAY_2D,
    .line = "overlay: 2D %08X\n",
    .update = UPDATE_PANELS,
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
