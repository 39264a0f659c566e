// Where the program's folders are, found through the OS layer.
#pragma once

#include <cstddef>

// [any thread] The installation folder for `product` (ignored: there is one
// installation per machine and no registry; the folder is the OS layer's
// Os_Install_Dir, $VORLAN_HOME or the executable's folder), copied into
// `buffer` of `size` bytes with its trailing '/'. Non-zero when found and it
// fitted; 0 otherwise, with `buffer` empty (when it has room at all).
int Registry_Get_Path(const char* product, char* buffer, std::size_t size);
// [any thread] The same for a buffer of at least Util_Path_Max bytes.
int Registry_Get_Path(const char* product, char* buffer);

// [gui thread] Fills each of these that is not set yet from the OS layer:
// Inst_Path (the installation folder), Application_Path (the user's folder,
// not created here) and Kest_Scratch_Dir (the default scratch folder, not
// created here). Folders already set are kept. 1 when all three are set
// afterwards, 0 otherwise. The host calls it at start-up.
int Util_Places_Default();
