// The sculpting mode's menu pages and the panels its controller ray can
// take. Each page file offers its page through one function; the table in
// sculpt_pages.cpp names the function of every page that is built, and a
// page not built yet keeps an empty column there (its tab has no caption
// and no rows; the console names it once).
//
// Pages, in tab order: VR, Keys, Light, ROI, Clean, Rot., Proj., Fill,
// Mask (without the Fill page when VORLAN_VR_SCULPT_NO_FILL is defined:
// Mask is then page 8).
#pragma once

#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_page.h"
#include "vr/modes/common/vr_ray.h"

class Vorlan_Window;

// [any thread] The pages, each from its own file (the VR and Light pages
// are shared with the volume mode and live in vr/modes/common/).
const VR_Page& VR_Page_VR();
const VR_Page& VR_Page_Keys();
const VR_Page& VR_Page_Light();
const VR_Page& VR_Page_ROI();
const VR_Page& VR_Page_Clean();
const VR_Page& VR_Page_Rot();
const VR_Page& VR_Page_Proj();
const VR_Page& VR_Page_Fill();
const VR_Page& VR_Page_Mask();

// [drawing thread] Waits for the Cleanup page's delete, when one runs (the
// mode closes).
void VR_Page_Clean_Wait();

namespace sculpt_pages {

// [any thread] The mode's page table (made on first use).
const VR_Page_Table& Table();
// [any thread] The option and undo panels' ray operations.
const VR_Ray_Panels& Panels();

// The rows of the frame-step table (sculpt_steps.h) the menu fills.
// [gui thread] Lays the menu out in the session's window and names once
// what is not built yet.
int Menu_Layout();
int Menu_Draw();
int Ray_Pick(Vorlan_Window* window, std::uint16_t* menu_flag, std::uint8_t* click, float held, float* scroll);
int Ray_Draw();

}  // namespace sculpt_pages
