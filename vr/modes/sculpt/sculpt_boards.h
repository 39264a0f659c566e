// The room's boards of this mode (the option panel and the undo panel of
// vr_common) as rows of the frame's step table: laid out on the session's
// window, the undo panel's undo and redo handed to this mode's refresh
// worker.
#pragma once

namespace sculpt {

// [gui thread, the session window's context current] 1, or 0 without a
// window.
int Option_Layout();
int Undo_Layout();
// [gui thread, in each eye] 1, or 0 when the board is not drawn.
int Option_Draw();
int Undo_Draw();

}  // namespace sculpt
