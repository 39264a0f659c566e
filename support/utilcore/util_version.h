// The library's version handshake and its clean-up.
#pragma once

// The version the host asks for.
inline constexpr char Util_Version[] = "21.7";

// [any thread] With NULL: traces the library's banner at level 11 and answers
// it (constant text). Otherwise the version text when `version` is exactly
// "21.7", NULL for anything else.
const char* Get_Version_Util(const char* version);

// [gui thread] At the end of the program, after every other thread has ended:
// releases the folders owned here (Inst_Path, Application_Path become NULL)
// and removes the hooks (progress and crash), which point into libraries
// about to be unloaded. The message sink is left as it is.
void Util_Lib_Cleanup();
