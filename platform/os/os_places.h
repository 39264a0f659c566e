// The program's places on disk, mapped to Linux conventions.
//
// Folder texts end with '/', the separator everywhere in the program.
#pragma once

#include <string>

// [any thread] Full path of the running executable (from /proc/self/exe);
// empty when it cannot be read.
std::string Os_Executable_Path();

// [any thread] Installation folder: $VORLAN_HOME when set and non-empty,
// otherwise the executable's folder. Ends with '/'.
std::string Os_Install_Dir();

// [any thread] The user's folder for configuration, rules and tables:
// $XDG_CONFIG_HOME/Kestrovane/, or ~/.config/Kestrovane/ when unset.
// Ends with '/'. Not created here.
std::string Os_User_Dir();

// [any thread] Creates the user folder (and its parents) with mode 0700 when
// missing. 1 on success (or when it exists as a folder), 0 otherwise.
int Os_User_Dir_Create();

// [any thread] Default scratch folder: $XDG_CACHE_HOME/vorlan/, or
// ~/.cache/vorlan/ when unset. Ends with '/'. Not created here.
std::string Os_Scratch_Dir_Default();
