// The volume mode's "Measure" and "Camera" pages of the headset menu (one
// VR_Page each, for the mode's page table), and what tests reach of them.
//
// Threads: the drawing thread, with the headset's GL context current.
#pragma once

#include "vr/modes/common/vr_page.h"

class VR_Buttons;
class VR_Labels;
class VR_Valuators;

// [any thread] The pages' handlers.
const VR_Page& VR_Page_Measure();
const VR_Page& VR_Page_Camera();

namespace volume_pages {

// [drawing thread] The Camera page's widgets after its layout.
struct Camera_Page_View {
  VR_Buttons* format = nullptr;  // three: "JPEG", "TIFF", "PNG"
  VR_Buttons* size = nullptr;    // four: "1024" .. "3072"
  VR_Buttons *room = nullptr, *tools = nullptr, *off = nullptr, *on = nullptr;
  VR_Valuators* zoom = nullptr;
  VR_Labels* path = nullptr;
};
Camera_Page_View Camera_Now();

// [drawing thread] The Measure page's rows and switch after its layout.
struct Measure_Page_View {
  int rows = 0;                        // placed measures laid out
  VR_Labels* names = nullptr;          // "%s (%s):" of each row
  VR_Labels* values = nullptr;         // the value of each row
  VR_Buttons *off = nullptr, *on = nullptr;
};
Measure_Page_View Measure_Now();

}  // namespace volume_pages
