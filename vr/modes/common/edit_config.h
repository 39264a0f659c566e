// The desktop configuration window of the headset modes ("VR Config
// Window"): a title box, a strip of tabs, and below it the desktop copy of
// the chosen page. Each mode names its class, title and tabs (its
// Edit_Config_Kind; the sculpting mode's "Edit_Config" with "VR" and
// "Light" by default); the window owns only the title box, the
// strip, the page area and the turning of window messages into widget
// events (event words of widgets/tools.h, positions y up from the client's
// bottom edge).
//
// Threads: the GUI thread, which creates the window (the mode panel's
// "Config" button) and runs its procedure. Others reach it only through
// Edit_Config_Invalidate.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"
#include "widgets/colors.h"

// One page's handlers; every handler gets the dialog window.
struct Edit_Config_Page {
  // The page's tab was chosen (after its layout).
  int (*enter)() = nullptr;
  // Brings the widgets in line with the variables and draws them; 1.
  int (*draw)(Win_Handle window) = nullptr;
  // Builds the widgets in the page area (x, y, w, h, y up) with the tab's
  // colour; 1.
  int (*layout)(Win_Handle window, int x, int y, int w, int h, const Colors& colour) = nullptr;
  // Non-zero when the page used the event.
  int (*click)(Win_Handle window, int event, int x, int y) = nullptr;
  int (*key)(Win_Handle window, int key, int x, int y) = nullptr;
  int (*scroll)(Win_Handle window, int steps, int x, int y) = nullptr;
  int (*motion)(Win_Handle window, int event, int x, int y) = nullptr;
  // Drops the page's widgets while the window still exists (it closes);
  // the layout in the next window makes them again. NULL: the page keeps
  // none of its own past the plug-in.
  void (*release)() = nullptr;
};

// One tab of the window: its name, its page (NULL while the page is not
// built: the tab shows an empty page, and the console names it once) and
// its colour (red in the low byte).
struct Edit_Config_Tab_Row {
  const char* name;
  const Edit_Config_Page* (*page)();
  std::uint32_t colour;
};

// What tells the headset modes' windows apart: the window class, the title
// in the box, the prefixes of the window's traces and of the mode's "Config"
// traces, and the tabs in order (at most Edit_Config_Tab_Max).
struct Edit_Config_Kind {
  const char* class_name;
  const char* title;
  const char* trace;
  const char* mode_trace;
  const Edit_Config_Tab_Row* tabs;
  int tab_nb;
};
inline constexpr int Edit_Config_Tab_Max = 8;

// The sculpting mode's window (class "Edit_Config"; tabs "VR" and "Light"),
// which the window is until a mode chooses another.
const Edit_Config_Kind& Edit_Config_Sculpt();
// [gui thread] The window this plug-in makes from now on (the mode's Init;
// the kind must outlive the plug-in's use of it).
void Edit_Config_Use(const Edit_Config_Kind& kind);
const Edit_Config_Kind& Edit_Config_Current();

// The pages' desktop copies (edit_config_vr.cpp, ...).
const Edit_Config_Page& Edit_Config_VR();

// [gui thread] The window's class; a class registered already stays.
void Edit_Config_Register();
// [gui thread] The panel's "Config" button: makes the window, sized by
// `$INTERFACE_SIZE` (a size outside 0 to 3 reads as the nearest), or, when
// it is open, enables it and brings it to the front without moving it. 1;
// 0 when the window could not be made (said at level 2).
int Edit_Config_Open();
// [gui thread] Destroys the window when it is open; 1.
int Edit_Config_Close();
// [any thread] Whether the window is open.
bool Edit_Config_Exists();
// [any thread] Repaints the whole window (after a change made elsewhere).
void Edit_Config_Invalidate();
// [gui thread] The window (NULL when closed) and the current tab (kept from
// one opening to the next).
Win_Handle Edit_Config_Window();
int Edit_Config_Tab();
// [gui thread] The tab strip (its items are placed once the window is laid
// out).
class Tabs;
const Tabs& Edit_Config_Strip();

// [any thread] The outer size of the window for an `$INTERFACE_SIZE`.
void Edit_Config_Size(int interface_size, int* width, int* height);
// [any thread] Adds a wheel delta to the rest of earlier ones; answers the
// whole notches (120 a notch, truncated) and keeps the remainder, with its
// sign, in *rest.
int Edit_Config_Wheel(int* rest, int delta);

// The window's entry points (the procedure calls them; tests call them with
// synthetic events). Positions are client coordinates, y up.
void Dialog_Resize(Win_Handle window, int width, int height);
int Dialog_Draw(Win_Handle window);
int Dialog_Click(Win_Handle window, int event, int x, int y);
int Dialog_Key(Win_Handle window, int key, int x, int y);
int Dialog_Motion(Win_Handle window, int event, int x, int y);
int Dialog_Scroll(Win_Handle window, int steps, int x, int y);
Win_Result Dialog_WndProc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);
