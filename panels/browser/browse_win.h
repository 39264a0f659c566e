// The browser's child windows: path (folder tree), list (the sort tables'
// trees with thumbnails) or script (the script files' tree), menu (the read
// button and "Exit"), preview, information and script content.
//
// Each is made once by its create function inside the main window and lives
// until the browser closes (or, for the menu, until "Exit"). All of them run
// on the user-interface thread; the scan and icon threads only post to the
// main window, which passes their news on here.
#pragma once

#include <cstdint>
#include <vector>

#include "panels/browser/browse_records.h"
#include "platform/window/win_types.h"

// [gui thread] Registers the child classes the browser of `flags` uses
// ("Browse Config", "Browse Path", "Browse Menu", then "Browse Content" and
// "Browse Script" or "Browse List", "Browse Image" and "Browse Info").
void Browse_Lib_Register(uint32_t flags);

// [gui thread] The create functions: parent, style (0: child and visible),
// position and size (0 × 0: 460 × 350). The window, made once (a second call
// answers the same one); NULL when the class is not registered (reported).
Win_Handle Browse_Lib_Path_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
Win_Handle Browse_Lib_Menu_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
Win_Handle Browse_Lib_List_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
Win_Handle Browse_Lib_Script_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
Win_Handle Browse_Lib_Image_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
Win_Handle Browse_Lib_Info_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
Win_Handle Browse_Lib_Content_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);

// The windows of the open browser, NULL when not made.
enum class Browse_Pane { Path, Menu, List, Script, Image, Info, Content };
[[nodiscard]] Win_Handle Browse_Window(Browse_Pane pane);

// [gui thread] The list window's message area (two lines); the length of
// the last line, 0 when the window does not exist (reported).
int Browse_List_Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// [gui thread] Redraws the current tree (or the help labels).
void Browse_List_Update();
void Browse_Script_Update();
// [gui thread] The read button's caption for `count` selected files.
void Browse_Menu_Update(int count);
// [gui thread] The selected files of the script tree.
[[nodiscard]] std::vector<Browse_File*> Browse_Script_Get_Select();
// [gui thread] What the preview, information and content windows show; the
// lists are theirs until the next update.
void Browse_Image_Update(std::vector<Browse_File*> files);
void Browse_Info_Update(Browse_File* file);
void Browse_Content_Update(std::vector<Browse_File*> files);

// [gui thread] The read button: one read line per selected file, in tree
// order, through the line callback. The number of lines sent.
int Browse_Menu_Read();

// [gui thread] News from the main window: the records were freed (nothing
// may point to them now), a scan ended with `files` files (none: its
// message stays), a thumbnail was made.
void Browse_Windows_Cleared();
void Browse_Windows_Scan_Done(int files);
void Browse_Windows_Thumbnail();
