// "Config 3D Overaly": the 3D overlays shown by default, one bit each.
#include "platform/os/os_export.h"
#include "plugin_api/names/unregistered_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

const char* const Options[] = {"Global Axis", "Local Axis", "Bounding Box", "Slice Contour", nullptr};

config_choice::Page page{
    .shell = config_page::Shell({"Config 3D Overaly", "Config 3D Overlay", "203 3D", "config_3d"}),
    .layout = config_choice::Layout::List_Many,
    .caption = "Default Overlays",
    .options = Options,
    .behaviour = config_choice::Bits,
    .list_height = 90,
    .variable = var_names::OVERLAY_3D,
    .line = "overlay: 3D %08X \n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
