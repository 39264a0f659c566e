// The File drop-down (the Menu plug-ins in four titled groups by their sort
// key) and the Undo/Redo drop-down (the core's undo history).
//
// A Build, Place or Height call given a NULL window or a zero size uses the
// values remembered from the last call with real ones. [gui thread]
#pragma once

#include <cstdint>

#include "plugin_api/plugin_contract.h"
#include "platform/window/win_types.h"

class Buttons;

// Groups of the File menu: sort keys 100-199, 200-299, 300-399, 400-499.
inline constexpr int Menu_File_Group_Nb = 4;
// The group of a Menu plug-in's sort key (decimal text); -1 for a key that
// names no group (outside 100-499, or not a number).
int Main_Menu_File_Group(const char* key);

int Main_Menu_File_Build(Win_Handle window, int width, int height);
void Main_Menu_File_Place(Win_Handle window, int bar_width, int height);
int Main_Menu_File_Height();
void Main_Menu_File_Draw();
void Main_Menu_File_Hover();
// The Ctrl_Open result of the entry clicked (1 when none was hit): 0 asks
// the program to close.
int Main_Menu_File_Click();
void Sub_Menu_File_Help();
// Destroys the File menu's buttons and group lists.
void Main_Menu_Free();

// What a test or the window procedure reads back: group g's plug-ins in
// display order (top first) and count.
int Main_Menu_File_Count(int group);
Module_Functions* Main_Menu_File_Entry(int group, int entry);
// Frame title and button caption / flags / colour of a built menu (NULL or 0
// when there is none).
const char* Main_Menu_File_Title(int group);
Buttons* Main_Menu_File_Button(int group, int entry);

int Main_Menu_Undo_Build(Win_Handle window, int width, int height);
void Main_Menu_Undo_Place(Win_Handle window, int bar_width, int height);
int Main_Menu_Undo_Height();
void Main_Menu_Undo_Draw();
void Main_Menu_Undo_Hover();
int Main_Menu_Undo_Click();
void Sub_Menu_Undo_Help();
void Main_Menu_Undo_Free();
// The two buttons of a built menu (0 Undo, 1 Redo), NULL before.
Buttons* Main_Menu_Undo_Button(int which);

