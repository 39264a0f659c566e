// The room's drawing steps of the sculpting mode's frame: the room box with
// its instruction panels and the two busy signs, drawn for the session's
// window (the one the frame was last given).
#pragma once

namespace sculpt {

// [gui thread, the window's context current] Rows of the frame's table.
int Box_Draw();
int Loading_Layout();
int Processing_Layout();
int Loading_Draw();
int Processing_Draw();

}  // namespace sculpt
