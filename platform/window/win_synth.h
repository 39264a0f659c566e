// Synthetic input: events fed into the layer exactly where a display's
// events enter it, so tests (and the headless backend) drive windows as a
// user would. Coordinates are client coordinates of `window`. Works on
// every backend. [gui thread] for all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/win_types.h"

enum class Win_Button { Left, Right, Middle };

// Pointer moved to (x, y) of `window`. 0 for a bad handle.
int Win_Synth_Mouse_Move(Win_Handle window, int x, int y);
// Button pressed or released at (x, y) of `window`.
int Win_Synth_Mouse_Button(Win_Handle window, Win_Button button, bool down, int x, int y);
// Wheel turned by `delta` (120 a notch, positive away from the user) at the
// cursor position; goes to `window`.
int Win_Synth_Wheel(Win_Handle window, int delta);
// Key pressed or released, given by its unshifted X key symbol; goes to the
// focus window (else the active one). A press also gives the character
// message of the key with the modifiers held.
int Win_Synth_Key(std::uint32_t keysym, bool down);
// Files dropped at (x, y) of `window`: WM_DROPFILES to the nearest window
// that accepts files. 0 when none accepts.
int Win_Synth_Drop_Files(Win_Handle window, const std::vector<std::string>& paths, int x, int y);
