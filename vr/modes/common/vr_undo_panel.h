// The undo panel: a board fixed in the headset room that lists the entries
// of the core's undo ring (oldest at the bottom, up to 40 rows) with an
// "Undo=X" and a "Redo=Y" button, and arrows from each button to the entry
// the next undo or redo acts on. It stands opposite the option panel (on
// the x = -4.95 side for a right-handed user).
//
// The ray pick asks it for its distance while `$VR_BOX` and `$VR_EDIT` are
// both not 0, hands it the hit while it is the nearest target and calls its
// deselect when it stops being the target. An undo or redo of label or
// grey-level data hands the recomputation to the mode's refresh worker
// through the words bound by VR_Undo_Bind.
//
// Threads: the drawing thread, with the mode's GL context current for the
// layout, the drawing and the hit. The undo and redo take the core's undo
// mutex themselves.
#pragma once

#include <cstdint>

#include "plugins/modes/common/mode_frame.h"

class Vorlan_Window;

// [drawing thread] The mode's pending stage word (VR_Pending_Dispatch) and
// request word (VR_Request_Flags) that an undo or redo on the panel adds
// to. Unbound (NULL), the undo still happens and nothing is handed on.
void VR_Undo_Bind(std::uint32_t* pending_dispatch, mode_frame::Workers* request);

// [drawing thread] Builds the two placements and the widgets (the window
// reaches the fonts); every row hidden. Once a session; a second call builds
// them anew. 1, 0 without a window to draw in.
int VR_Undo_Layout(Vorlan_Window* window);
// [drawing thread, room frame current] Rebuilds the rows when the ring
// changed, then draws the panel where the latest ray pick placed it. 1; 0
// (nothing drawn) before the layout or before any pick chose a placement.
int VR_Undo_Draw();
// [drawing thread] The ray parameter where the ray of the pick
// (VR_Board_Ray_Get) meets the panel's frame, or VR_Page_No_Hit.
float VR_Undo_Distance(int flags, float held, float scroll);
// [drawing thread] 0 when the latest distance missed the panel; 1
// otherwise, after an undo or redo when bit 0 of `flags` (the click) is set
// on a button.
int VR_Undo_Hit(Vorlan_Window* window, int flags, float held, float scroll);
// [drawing thread] Both buttons lose their hover.
void VR_Undo_Deselect();
// [drawing thread, the layout's context current] Deletes the widgets and
// forgets what the rows showed; the next layout builds them again.
void VR_Undo_Release();

// What a row shows, for tests.
struct VR_Undo_Row_View {
  bool shown;
  const char* entry;   // NULL when never set
  const char* detail;  // NULL when never set
  bool bold;
  std::uint32_t entry_color;  // packed, red lowest
};
VR_Undo_Row_View VR_Undo_Row(int row);
// The rows the panel has: 40.
inline constexpr int VR_Undo_Rows = 40;
// The outline of the undo (`redo` false) or redo arrow for `a` entries that
// can be undone: 12 points (x, y) in panel units.
struct VR_Undo_Arrow {
  float x[12], y[12];
};
VR_Undo_Arrow VR_Undo_Arrow_Outline(bool redo, int a);
// The buttons' style bits (TOOL_FLAT while nothing can be undone / redone).
std::int32_t VR_Undo_Button_Style(bool redo);
