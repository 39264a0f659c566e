#include "vr/modes/sculpt/sculpt_pages.h"

#include <string>
#include <vector>

#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_option_panel.h"
#include "vr/modes/common/vr_page_vr.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_undo_panel.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_texts.h"

namespace sculpt_pages {

namespace {

// A page is built by naming its function here in place of NULL.
const VR_Page_Source Sources[] = {
    {"VR", VR_Page_VR},
    {"Keys", VR_Page_Keys},
    {"Light", VR_Page_Light},
    {"ROI", VR_Page_ROI},
    {"Clean", VR_Page_Clean},
    {"Rot.", VR_Page_Rot},
    {"Proj.", VR_Page_Proj},
#ifndef VORLAN_VR_SCULPT_NO_FILL
    {"Fill", VR_Page_Fill},
#endif
    {"Mask", VR_Page_Mask},  // VR_Page_Mask
};
static_assert(sizeof Sources / sizeof Sources[0] == sculpt::Menu_Pages);

// The panels' ray operations, named here as they are built.
const VR_Ray_Panels Ray_Panels{
    {"option panel", VR_Option_Distance, VR_Option_Hit, VR_Option_Deselect},
    {"undo panel", VR_Undo_Distance, VR_Undo_Hit, VR_Undo_Deselect},
};

}  // namespace

const VR_Page_Table& Table() {
  static const VR_Page_Table table = VR_Page_Table_Make(Sources, int(sizeof Sources / sizeof Sources[0]));
  return table;
}

const VR_Ray_Panels& Panels() { return Ray_Panels; }

int Menu_Layout() {
  VR_Menu_Use(&Table());
  VR_Ray_Use(&Panels());
  VR_Ray_Reset();
  // What the menu and the ray skip, named once per process.
  static bool reported = false;
  if (!reported) {
    reported = true;
    std::string list;
    for (const std::string& page : VR_Menu_Missing()) list += (list.empty() ? "menu page " : ", ") + page;
    for (const std::string& panel : VR_Ray_Missing()) list += (list.empty() ? "" : ", ") + panel;
    if (!list.empty()) Error_Fct(hwnd, Level_Warning, sculpt_texts::Steps_Missing, list.c_str());
  }
  return VR_Menu_Layout(sculpt::S.window);
}

int Menu_Draw() { return VR_Menu_Draw(); }

int Ray_Pick(Vorlan_Window* window, std::uint16_t* menu_flag, std::uint8_t* click, float held, float* scroll) {
  // Every frame, whichever page is shown: a page worker that ended has its
  // finish run here, on the drawing thread.
  VR_Page_Workers_Finish();
  if (menu_flag == nullptr || click == nullptr || scroll == nullptr) return 0;
  VR_Menu_Use(&Table());
  VR_Ray_Use(&Panels());
  const int taken = VR_Ray_Pick(window, *menu_flag, *click, held, *scroll);
  // The eyes draw the menu under the GPU lock, and a page's enter or leave
  // may dispatch, which takes the pipeline's mutex before that lock: a page
  // shown anew is entered here, before the eyes take it.
  (void)VR_Menu_Show();
  return taken;
}

int Ray_Draw() { return VR_Ray_Draw(); }

}  // namespace sculpt_pages
