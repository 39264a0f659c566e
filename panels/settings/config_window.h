// The configuration window: one top-level window with a tab strip, a page
// area per tab (each page a child window of its tab, drawn and driven by its
// "Config" plug-in) and the buttons "Apply", "Apply & Save" and "Cancel".
// It keeps no settings of its own: "Apply" asks every page to apply its
// settings, "Apply & Save" then writes the user configuration script from
// what the pages save, under the name the host reads at start-up.
//
// Threads: the GUI thread only.
#pragma once

#include "platform/os/os_handle.h"
#include "widgets/buttons.h"
#include "widgets/tabs.h"

// [gui thread] Registers the window classes ("Config" for the top-level
// window, "Config_Enpty" for tab and page windows). 1.
extern "C" int Config_Create();
// [gui thread] Destroys the window if it is open (its pages are not called
// again) and unregisters the classes. 1.
extern "C" int Config_Exit();
// [gui thread] Clears the progress strip; shows the window, building it from
// the plug-ins' current sort keys and heights when it is not open. 1.
extern "C" int Config_Open();
// [any thread] With NULL, the banner "settings_ui.dll 6.0 (rev-3d)"; with a
// text, the same banner when the text is exactly "6.0", else NULL.
extern "C" const char* Get_Version_Vorlan_Config(const char* wanted);

// [gui thread] The top-level window while it is open, else NULL.
Win_Handle Config_Window();
// [gui thread] The window of tab t, or of page p of tab t (p >= 0); NULL
// when there is none.
Win_Handle Config_Window_Of(int tab, int page = -1);
// [gui thread] The current tab, or −1 while the window is closed.
int Config_Current_Tab();

// [gui thread] The widgets of the top-level window, where a driver of the
// window (a test) finds them: the tab strip, and the buttons "Apply" (0),
// "Apply & Save" (1) and "Cancel" (2).
const Tabs& Config_Strip();
const Buttons& Config_Button(int which);

// The release of a pressed button (and the closing after "Apply & Save")
// follows this long after the press, on the window's timer.
inline constexpr unsigned CONFIG_RELEASE_MS = 250;
