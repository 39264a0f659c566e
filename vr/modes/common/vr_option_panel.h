// The option panel: a board fixed in the headset room that shows the brush
// settings (shape, mode, voxel grouping, grey-level edit speed, threshold,
// filter radius, the current volume's place in its series) and carries the
// button that opens and closes the menu. It stands on the side of the room
// the user's dominant hand points to (x = 4.95 for a right-handed user,
// -4.95 for a left-handed one); the undo panel stands opposite.
//
// The ray pick asks it for its distance while `$VR_BOX` is not 0, hands it
// the hit while it is the nearest target and calls its deselect when it
// stops being the target. The frame lays it out once a session and draws it
// in each eye while the room box is shown.
//
// Threads: the drawing thread, with the mode's GL context current for the
// layout, the drawing and the hit (the widgets' colours are GL buffers).
#pragma once

#include <cstdint>

class Vorlan_Window;

// [drawing thread] Looks up the variables the panel reads; every operation
// calls it first. 1.
int Menu_Option_Vars_Init();

// [drawing thread] Builds the two placements and the widgets (the window
// reaches the fonts). Once a session, before the first drawing; a second
// call builds them anew. 1, 0 without a window to draw in.
int VR_Option_Layout(Vorlan_Window* window);
// [drawing thread, room frame current] Refreshes the button and the value
// texts, then draws the panel where the latest ray pick placed it (by
// `$VR_HANDEDNESS` before the first pick). 1; 0 before the layout.
int VR_Option_Draw();
// [drawing thread] The ray parameter where the ray of the pick
// (VR_Board_Ray_Get) meets the panel's frame, or VR_Page_No_Hit. Only bit 0
// of `flags` (the click) is read.
float VR_Option_Distance(int flags, float held, float scroll);
// [drawing thread] 0 when the latest distance missed the panel; otherwise
// a click on the button opens the menu on its first page, or closes it, and
// the answer is 1.
int VR_Option_Hit(Vorlan_Window* window, int flags, float held, float scroll);
// [drawing thread] The button loses its hover.
void VR_Option_Deselect();
// [drawing thread, the layout's context current] Deletes the widgets; the
// next layout builds them again.
void VR_Option_Release();

// What the panel shows, for tests: the text of value row `row` (0 the
// lowest) and the packed colour it is drawn in; NULL before the layout.
const char* VR_Option_Value_Text(int row);
std::uint32_t VR_Option_Value_Color(int row);
// The button's caption and Value.
const char* VR_Option_Button_Text();
int VR_Option_Button_Value();
