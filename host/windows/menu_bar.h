// The menu bar across the top of the main window: four buttons, each opening
// its drop-down window (File, Undo/Redo, Tools, Modes) under it, and the one
// window procedure of the bar and the drop-downs. [gui thread]
#pragma once

#include <cstdio>

#include "platform/window/win_types.h"

class Buttons;

inline constexpr int Menu_Bar_Nb = 4;

// The procedure of every "MENU" window.
Win_Result WndProc_Menu(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);
// Lays out the four bar buttons for the bar's client size.
void Main_Menu_Resize(Win_Handle bar, int width, int height);
// Opens drop-down i (the others close).
void Main_Menu_Open(int i);
// Closes every open drop-down (any focus change in the program does).
void Main_Menu_Close_All();
// The drop-down that is open, -1 when none.
int Main_Menu_Open_Index();
// Bar button i (0-3).
Buttons* Main_Menu_Bar_Button(int i);

// Rebuilds and places the drop-downs named by the bits (0 File, 1 Undo/Redo,
// 2 Tools, 3 Modes). The update pass reaches it on bit 12 through the
// general windows, which also re-place the tool window after the Tools menu.
void Main_Menu_Rebuild(unsigned which);
// Places the four drop-downs for the main window's client size (0: the last).
void Main_Menu_Place_All(int width, int height);
// Frees every menu's memory (shutdown).
void Main_Menu_Release();

// [gui thread] Writes the "main: tool ..." and "main: N module ..." lines of
// the current tool and modules (the state script's part of the menus).
void Main_Menu_Save_Current(FILE* file);

// [gui thread] The menus' part of a focus change: open drop-downs close;
// unless `locked`, the bar's buttons lose their hover look.
void Main_Menus_Follow_Focus(bool locked);

// [gui thread] Open drop-downs take Escape first, whichever of the host's
// windows it reached (the Modes drop-down stays open after a choice, over
// the console, and keys typed with the pointer on it go to the console).
// While a drop-down is open, Escape's key-down, character and key-up
// messages are taken (1) and its character closes the drop-downs; 0 for
// any other message, or with no drop-down open.
int Main_Menu_Escape(unsigned message, Win_WParam wparam);
