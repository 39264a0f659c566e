// The "Volume" page of the headset menu (volume_page_rules.h holds what its
// controls stand for) and the desktop configuration window's "Volume" tab,
// built from the same table.
#pragma once

#include "vr/modes/common/vr_page.h"

struct Edit_Config_Page;
class VR_Buttons;
class VR_Valuators;
class Buttons;
class Valuators;

// [any thread] The page's operations.
const VR_Page& VR_Page_Volume();
// [any thread] The desktop tab's handlers.
const Edit_Config_Page& Edit_Config_Volume();

namespace volume_page {

inline constexpr int Page_Height = 471;

// [drawing thread] After the page's layout, for tests: a mode's button, a
// switch, the sliders (volume_page::Slider), the size and edit buttons;
// NULL before.
struct Headset_Widgets {
  VR_Buttons* mode;    // Mode_Nb
  VR_Buttons* view;    // View_Nb
  VR_Buttons* edit;    // 3
  VR_Buttons* border;  // 2
  VR_Buttons* size;    // Size_Nb
  VR_Valuators* slider;  // Slider_Nb
  const char* count_text;
};
Headset_Widgets Headset_Now();

// [gui thread] After the desktop tab's layout, for tests; NULL before.
struct Desktop_Widgets {
  Buttons* mode;    // Mode_Nb
  Buttons* view;    // View_Nb
  Buttons* border;  // 2
  Buttons* size;    // Size_Nb
  Valuators* slider;  // Slider_Nb
};
Desktop_Widgets Desktop_Now();

}  // namespace volume_page
