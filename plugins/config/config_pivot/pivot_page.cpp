// "Config 3D Center": whether saved geometries are centred.
#include "platform/os/os_export.h"
#include "plugin_api/names/menu_export_mesh_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Describes a no/yes page purely by data: the shared Low_Byte_Index behaviour works from the
// variable and script line given here.
const char* const Options[] = {"no", "yes", nullptr};

// The line prints %d because the "Geom" word accepts only a decimal number.
config_choice::Page page{
    .shell = config_page::Shell({"Config 3D Center", "Config 3D Center", "204 3D", "config_3d"}),
    .layout = config_choice::Layout::Framed,
    .caption = "Center saved geomtries ?",
    .options = Options,
    .behaviour = config_choice::Low_Byte_Index,
    .frame_caption_large = true,
    .variable = var_names::GEOM_FLAG_CENTER,
    .line = "Geom: center %d\n",
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
