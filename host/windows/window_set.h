// The table of the general windows and the interface sizes they are laid
// out from: what the menus, the text window and the placement share with
// the general windows without depending on them.
#pragma once

#include "host/input/input_routing.h"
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

// [gui thread] The panels of Main_Windows as the input routing looks a
// panel's owner up (Main_Panel_Lookup_Set).
Main_Panel_Lookup Main_Window_Panels();

// Values of the sizes the general windows are built from.
inline constexpr int Main_Tool_Width_Default = 350;
inline constexpr int Main_Menu_Height_Default = 26;
inline constexpr int Main_Panel_Height_Default = 200;

// [gui thread] $INTERFACE_FLOATING by value (0 when not registered).
bool Main_Floating();
// [gui thread] A 16-bit interface size by value, `fallback` when 0 or missing.
int Main_Interface_Short(const char* name, int fallback);
// [gui thread] Stores a 32-bit window variable when it is registered.
void Main_Set_Window_Var(const char* name, int value);
