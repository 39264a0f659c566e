// The general windows inside the main window (image area, menu bar and its
// four drop-downs, mode, tool and text windows, progress strip) and the
// module panels in the mode and tool windows.
//
// The mode, tool and text windows are owned top-level windows placed in
// screen coordinates; docked they carry no caption, floating a small one.
// Switching between the two restyles the same windows (never re-created).
#pragma once

#include <cstdint>

#include "host/windows/window_set.h"
#include "platform/window/win_types.h"

// The rectangles the general windows are created with (main window's screen
// rectangle, $INTERFACE_TOOL_WIDTH and $INTERFACE_MENU_HEIGHT by value).
struct General_Geometry {
  Win_Rect ima, mode, tool, text, prog, menu, submenu;  // x, y, right, bottom
  int w = 0;  // control-window width
  int m = 0;  // menu height
};
// [any thread]
General_Geometry Main_General_Geometry(const Win_Rect& main, int tool_width, int menu_height, bool floating);

// [any thread] Style and extended style of the mode, tool and text windows.
void Main_Control_Style(bool floating, std::uint32_t* style, std::uint32_t* ex_style);

// [gui thread] Creates the missing general windows. 1.
int Main_Create_Window_RGB(Win_Handle main, void* instance);
// [gui thread] Step C: tool and mode panels, no current module. 1; 0 after a
// memory error.
int Main_Initialisation_C(void* instance);
// [gui thread] The panels of the Tool and User_Tool modules. 1; 0 after a memory error.
int Main_Create_Tool_Windows(void* instance);
// [gui thread] The panels of one mode or class category. 1; 0 after a memory error.
int Main_Create_Mode_Windows(void* instance, int category);

// [gui thread] WM_USER+4: restyles the three control windows for
// $INTERFACE_FLOATING and lays the windows out.
void Main_Apply_Floating();
// [gui thread] The main window's client layout with (width, height): menu
// bar, image area, the drop-downs, then Main_Tool_Place; 0 reuses the last
// size. Answers Main_Tool_Place's result.
int Main_Place_Windows(Win_Handle window, int width, int height);

// [gui thread] The main window moved (client origin) or resized (client size).
void Main_Window_Moved(int x, int y);
void Main_Window_Sized(int width, int height);

// [gui thread] Destroys the panel arrays' memory (the windows go with the
// main window). For shutdown and tests.
void Main_General_Windows_Forget();

// [gui thread] The general windows and the interface windows of the modules
// below the main window `hwnd`. 1, or 0 when a window could not be made.
int Main_Create_General_Windows();
// [gui thread] Lays every window out for the main window's client size.
void Main_Layout_All();
