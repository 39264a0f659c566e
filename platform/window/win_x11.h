// What other platform layers (the OpenGL contexts) need of the X11 backend.
// Includes Xlib: only files inside platform/ may include this header.
#pragma once

#include <X11/Xlib.h>

#include "platform/window/win_types.h"

// [gui thread] The backend's connection; NULL when the layer is not open on
// X11. Owned by the layer: never close it.
Display* Win_X11_Display();

// [gui thread] The X window that shows the client area of `window`; 0 for a
// bad handle or when the layer is not on X11.
unsigned long Win_X11_Window(Win_Handle window);
