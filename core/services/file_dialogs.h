// Choosing and naming files: the filter text of the open and save dialogs,
// the folder, open and save dialogs (through the window layer's dialog
// interface; they remember the last folder in $DEFAULT_FILE_PATH and hold
// $INTERFACE_LOCK_FOCUS at 1 while open), opening an image by name through
// the read command, and closing open files by name.
#pragma once

// Room of one name of Fct_Open_FileName's array.
inline constexpr int FILE_NAME_ROOM = 771;
// Limits of the filter text: one entry, the whole text.
inline constexpr int FILTER_ENTRY_MAX = 255;
inline constexpr int FILTER_TEXT_MAX = 2046;

// Option bits the callers may take away from the dialogs' defaults.
inline constexpr int OFN_OVERWRITE_PROMPT = 0x2;
inline constexpr int OFN_ALLOW_MULTI_SELECT = 0x200;
inline constexpr int OFN_FILE_MUST_EXIST = 0x1000;

// [gui thread] The filter text of n pairs (description, name of a string
// variable holding extensions such as "dcm dic"): per pair "description
// (*.dcm,*.dic)", NUL, "*.dcm;*.dic", NUL; one more NUL at the end. A pair
// whose variable is missing adds nothing. A static buffer, overwritten by the
// next call.
const char* Fct_Create_szFilter(int n, ...);

// [gui thread] Folder dialog: 1 with the folder (ending with '/') in
// path_out (FILE_NAME_ROOM bytes); 0 when cancelled.
int Fct_Open_DirName(const char* title, char* path_out);
// [gui thread] Open dialog: at most `count` full names into names; answers
// the number written (a warning when more were chosen).
int Fct_Open_FileName(const char* title, const char* filter, int count, char (*names)[FILE_NAME_ROOM], int flags);
// [gui thread] Save dialog proposing `name`: the full path into path_out
// (FILE_NAME_ROOM bytes); answers the 1-based filter chosen, 0 when none.
int Fct_Save_FileName(const char* title, const char* filter, const char* name, const char* default_extension,
                      char* path_out, int flags);

// [script thread] Runs «read: image "name"» (the name quoted, so blanks and
// the script's operators stay in it); answers the line's result. A name the
// script language cannot quote (a double quote or a control character in
// it) is refused (reported) with 0.
int Fct_File_Open(const char* name);
// [script thread] Runs «command "name"» (as Fct_File_Open, for any read
// command such as "Read: geom"); the same names are refused.
int Fct_File_Read_Line(const char* command, const char* name);
// [script thread] Closes every open 1D, 2D, 3D and 3D label file whose path
// equals `name`, raising the family's update after each; answers the number
// closed.
int Fct_File_Delete(const char* name);
