// Files and folders dropped on the main window become read lines ("Read:
// image", "Read: geom", "Read: script"), run at once with broadcasting held
// so the tree is updated and redrawn once. Folders are walked depth first.
// [gui thread] throughout.
#pragma once

#include "platform/window/win_input.h"

// The longest dropped path taken, terminator included.
inline constexpr int Main_Drop_Path_Room = 771;

// Processes one drop and frees it.
void Main_DragAndDrop(Win_Drop* drop);

// Run one read line for `path` with the script position "Input Pipe", line
// -2. A path the script language cannot quote is refused (reported) with 0.
int Main_Read_Image(const char* path);
int Main_Read_Geom(const char* path);
int Main_Read_Script(const char* path);

// Files of the folder and all its sub-folders (0 when not a folder); hidden
// entries and links to folders are not counted.
int Main_Scan_Count(const char* folder);
// Runs the read lines of every file of the folder and its sub-folders,
// sub-folders first.
void Main_Scan_Dir(const char* folder);

// The pop-up of unsupported geometry; NULL: the widget kit's PopUp_Message.
// Tests replace it (a modal pop-up waits for a user).
using Main_Drop_Popup_Fct = int (*)(const char* title, const char* caption, const char* text);
extern Main_Drop_Popup_Fct Main_Drop_Popup;
