// The headset volume mode ("Volume VR"): its entry points, its session's
// opening and closing, and its change handler.
#include "plugins/common/module_entries.h"
#include "vr/modes/volume/volume_texts.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

VORLAN_MODULE_TEXT_ENTRIES(volume_texts)
VORLAN_MODULE_SORT_ENTRY(volume_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return volume_texts::Word; }
