// The general windows inside the main window (image area, menu bar and its
// four drop-downs, mode, tool and text windows, progress strip) and the
// module panels in the mode and tool windows.
//
// The mode, tool and text windows are owned top-level windows placed in
// screen coordinates; docked they carry no caption, floating a small one.
// Switching between the two restyles the same windows (never re-created).
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

// The general-window table. Host-owned; entries are NULL until created.
struct Main_General_Windows {
  Win_Handle submenu[4] = {};     // File, Undo/Redo, Tools, Modes drop-downs
  Win_Handle menu = nullptr;      // menu bar
  Win_Handle ima = nullptr;       // image area
  Win_Handle mode = nullptr;      // mode window
  Win_Handle tool = nullptr;      // tool window
  Win_Handle text = nullptr;      // text window
  Win_Handle* tool_panels = nullptr;    // one per tool with a panel (calloc'd)
  int tool_panel_nb = 0;
  Win_Handle* mode_panels[17] = {};     // per category, one per module (calloc'd)
};
extern Main_General_Windows Main_Windows;

// Values of the sizes the general windows are built from.
inline constexpr int Main_Tool_Width_Default = 350;
inline constexpr int Main_Menu_Height_Default = 26;
inline constexpr int Main_Panel_Height_Default = 200;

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
// [gui thread] The main window moved (client origin) or resized (client size).
void Main_Window_Moved(int x, int y);
void Main_Window_Sized(int width, int height);

// [gui thread] Destroys the panel arrays' memory (the windows go with the
// main window). For shutdown and tests.
void Main_General_Windows_Forget();

// [gui thread] $INTERFACE_FLOATING by value (0 when not registered).
bool Main_Floating();
// [gui thread] A 16-bit interface size by value, `fallback` when 0 or missing.
int Main_Interface_Short(const char* name, int fallback);
// [gui thread] Stores a 32-bit window variable when it is registered.
void Main_Set_Window_Var(const char* name, int value);

// [gui thread] Installs the start-up, update and shutdown hooks of the
// general windows and the menus, and the text window's log hooks. Only empty
// slots are filled: a hook set before (a test's) stays.
void Main_General_Hooks_Install();
