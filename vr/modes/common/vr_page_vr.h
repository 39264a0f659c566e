// The "VR" page of the headset menus (both headset modes show it first):
// the runtime's HUD, back faces, the room, the hand model, the brush shape,
// the dominant hand, the voxel grouping and four sliders, over the same
// variables as the desktop configuration window's "VR" tab (vr_settings.h).
//
// Threads: the frame loop's thread, with the mode's GL context current.
#pragma once

#include "vr/modes/common/vr_page.h"

class VR_Buttons;
class VR_Valuators;

// [any thread] The page's operations.
const VR_Page& VR_Page_VR();

namespace vr_page_vr {

// The page's height in panel units.
inline constexpr int Height = 548;

// [drawing thread] The page's widgets after its layout, for tests and the
// benchmark: the buttons of a headset group (vr_settings::Group; NULL for
// the brush mode, which only the desktop shows, or before the layout) and
// the sliders (vr_settings::Slider).
VR_Buttons* Buttons_Of(int group);
VR_Valuators* Slider_Of(int slider);

}  // namespace vr_page_vr
