// The configuration window's "VR" tab (its handlers: Edit_Config_VR in
// edit_config.h). What tests and the benchmark reach of it.
#pragma once

class Buttons;
class Valuators;

namespace edit_config_vr {

// [gui thread] After the tab's first layout: the buttons of a group
// (vr_settings::Group) and the sliders (vr_settings::Slider); NULL before.
Buttons* Buttons_Of(int group);
Valuators* Slider_Of(int slider);

}  // namespace edit_config_vr
