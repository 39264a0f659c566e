// The OpenGL target of a window of the window layer (platform/window).
#pragma once

#include "platform/gl/gl_types.h"
#include "platform/os/os_handle.h"

// [gui thread] Fills `out` for `window`: on X11 the layer's connection and
// the X window of its client area; headless an off-screen target of its
// client size. 0 for a bad handle or an X window that does not exist yet.
[[nodiscard]] int Gl_Window_Target(Win_Handle window, Gl_Target* out);
