// The headset menu: a frame hung beside the user's second hand with a row
// of tabs on top, an "Exit" button at the bottom and the open page inside.
// The frame calls the pages only through a mode's page table (one VR_Page
// per tab); the controller ray (vr_ray.h) hands it the ray's hits.
//
// `$VR_MENU_FLAG` holds the open page (1 to 9, 0 closed), the number of
// pages and the busy bit (vr_vars.h).
//
// Threads: the drawing thread only, with the mode's GL context current for
// layout, drawing and the ray operations (the widgets recolour on hover).
// The arithmetic below touches no GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"
#include "vr/modes/common/vr_page.h"

class Vorlan_Window;

// A mode's pages: column p - 1 for page p, a tenth column always empty.
// A column whose page is not built yet is all empty rows and has its
// caption in `missing` (named once in the console, its rows skipped).
inline constexpr int VR_Page_Columns = 10;
struct VR_Page_Table {
  VR_Page column[VR_Page_Columns]{};
  const char* missing[VR_Page_Columns]{};
};

// Where a mode's table is made: one source per column, the page's function
// (each page file offers `const VR_Page& VR_Page_<Name>()`) or NULL while
// that page is not built.
struct VR_Page_Source {
  const char* caption;
  const VR_Page& (*page)();
};
// [any thread] The table of up to VR_Page_Columns - 1 sources.
VR_Page_Table VR_Page_Table_Make(const VR_Page_Source* sources, int count);

inline constexpr int VR_Menu_Frame_W = 600;

// [any thread] The menu transform: the second hand's matrix, then the panel
// scaled by 0.001 (one panel unit a millimetre) and moved by (x, 400 - h,
// -100) in the hand's frame, x = 50 right-handed and -(frame W) - 50
// left-handed. A panel point times it is a room point.
Matrix_4x4 VR_Menu_Transform(const Matrix_4x4& second_hand, int page_height, int handedness);

// [any thread] Where the ray from `origin` to `far` (room space; parameter
// 0 and 1) meets the panel plane z = 0 of the panel transform `panel`:
// 1 with the panel point (u, v) and its parameter, 0 when the ray runs
// along the plane (the ends differ in z by less than 0.001 in panel units)
// or meets it behind its origin.
int VR_Panel_Meet(const Matrix_4x4& panel, const Vector_4& origin, const Vector_4& far, float* u, float* v,
                  float* t);

// [any thread] The parameter of `point` on the ray (origin, dir), read on
// dir's largest component by absolute value; VR_Page_No_Hit when dir has no
// length.
float VR_Ray_Param(const Vector_4& point, const Vector_4& origin, const Vector_4& dir);

// [drawing thread] The table the menu calls (a mode sets it once, before
// the layout); NULL leaves every page empty.
void VR_Menu_Use(const VR_Page_Table* table);
// [drawing thread] Looks up `$VR_HANDEDNESS` and `$VR_MENU_FLAG` once;
// the menu functions call it on first use.
void VR_Menu_Bind();
// [drawing thread] Builds the frame, exit button and tabs and calls every
// page's layout (once a session). 1; 0 without a window.
int VR_Menu_Layout(Vorlan_Window* window);
// [drawing thread] A page shown anew (opened, switched to, or the menu
// reopened) gets the frame at its height and its enter called; the open
// page, 0 with none. VR_Menu_Draw does this first, so a mode needs to call
// it only to have it done earlier: one whose eyes draw under the GPU lock
// calls it before them, since an enter may dispatch a stage, and the
// dispatch must never wait for a worker that waits for the lock.
int VR_Menu_Show();
// [drawing thread] The frame, the tabs, the exit button and the open page,
// at the menu transform. A page shown anew (opened, switched to, or the
// menu reopened) has its enter called first. 1; 0 with no page open.
int VR_Menu_Draw();
// [drawing thread] The ray parameter of the menu: the frame's, else the
// open page's own 3D items'; VR_Page_No_Hit for none.
float VR_Menu_Distance(int click, float held, float scroll);
// [drawing thread] The hit the ray pick hands the menu. Non-zero: taken.
int VR_Menu_Hit(Vorlan_Window* window, int click, float held, float scroll);
// [drawing thread] The ray left the menu (or the menu closed).
void VR_Menu_Deselect();
// [drawing thread] Once a frame, before the ray pick: a menu closed since
// the last frame (by "Exit", the controllers or a script) leaves the page
// it showed, once.
void VR_Menu_Track();

// [drawing thread, the layout's context current] Every page of the table
// in use drops its widgets (their `release`); the next VR_Menu_Layout makes
// them again. A mode calls it at its close, so that nothing it laid out is
// left behind when the plug-in is unloaded.
void VR_Menu_Release();

// [drawing thread] The menu's state, for the ray drawing and tests.
struct VR_Menu_State {
  int shown_page;    // the page the frame was last laid out for, 0 none
  int frame_height;  // the frame's H (page height + 70; 0 after a close)
  bool on_frame;     // the last distance met the frame
  float u, v;        // where
};
VR_Menu_State VR_Menu_Now();
// [drawing thread] The empty columns of the table in use, by caption.
std::vector<std::string> VR_Menu_Missing();
