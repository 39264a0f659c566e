// Questions about files and folders, and the few changes the program makes to
// them. Paths use '/'; a trailing '/' on a folder is accepted everywhere.
// NULL or empty paths answer 0. No function here reports through Error_Fct:
// the caller knows what the failure means and says so.
#pragma once

#include <cstddef>

// [any thread] Non-zero when `path` names a regular file (links followed).
int Is_File(const char* path);
// [any thread] The same for the plain concatenation folder + name + extension
// (each NULL as empty; the folder keeps its own trailing '/', the extension
// its dot), as the configuration files are found.
int Is_File(const char* folder, const char* name, const char* extension);
// [any thread] Non-zero when `path` names a folder (links followed).
int Is_Dir(const char* path);
// [any thread] Non-zero when `path` is a folder holding at least one
// sub-folder ("." and ".." do not count).
int Is_Tree(const char* path);

// [any thread] Creates the folder and its missing parents. 1 on success or
// when it exists as a folder already; 0 when something else is in the way or
// the system refuses.
int Create_Dir(const char* path);

// [any thread] Removes the file `path`. 1 when removed; 0 when there was no
// such file, `path` is a folder, or the system refused.
int Kestrovane_Delete_File(const char* path);

// [any thread] Makes `path` absolute in place, relative to the current
// folder, with "." and ".." steps and doubled separators removed (a trailing
// '/' is kept). `size` is the size of the buffer holding `path`. 1 on success;
// 0, with `path` unchanged, when the result would not fit or the current
// folder is unknown.
int Path_To_Abs(char* path, std::size_t size);
// [any thread] The same for a buffer of at least Util_Path_Max bytes.
int Path_To_Abs(char* path);
