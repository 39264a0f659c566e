// The change sink of a program with windows: each change word becomes a
// WM_VORLAN_UPDATE / WM_VORLAN_REDRAW posted to the main window `hwnd`
// (wparam the high 32 bits, lparam the low 32), which the GUI thread's loop
// reads; drawing is allowed on the GUI thread, or anywhere without a window
// backend.
#pragma once

#include "core/model/broadcast.h"

// The sink; install it with Change_Sink_Install.
Change_Sink Window_Change_Sink();
