// The grey window ($COLOR_VAL_MIN drawn black, $COLOR_VAL_MAX white) handed
// to the frames that draw with it: every frame keeps a window of its own,
// which its grey display is built with, so a change of the global window
// shows only once it is copied there. The colour scheme module copies it
// for its "Color: black" and "Color: white" lines and for a script that
// sets the variables; the 2D colour scheme tool for its sliders and keys.
#pragma once

namespace grey_window {

// [gui thread] Copies (black, white) into the frames of the GPU volumes'
// slice directions and the frames of the current window ($WINDOW_CUR);
// `walk` names the iteration in the traces. The caller raises the updates
// that rebuild their pictures.
void Give_Frames(float black, float white, const char* walk);

}  // namespace grey_window
