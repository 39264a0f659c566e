// Naming and opening the program's log files (trace, audit, error log).
//
// A configured log path is split into folder, name and extension; an empty
// folder means the scratch folder. With a size limit (Kest_File_Size) the
// lines go to numbered files "<name>_000<ext>" ... "<name>_999<ext>": the
// first one that is missing or still below the limit.
#pragma once

#include <cstddef>
#include <cstdio>

// [any thread] The file Main_Open_Log would append to for `configured`, into
// `out` (at most `size` bytes). 1 when a name was made; 0 for an empty or
// too long path, or when the folder cannot be created (reported once per run
// with a message box shown on the GUI thread).
int Main_Log_Path(const char* configured, char* out, std::size_t size);

// [any thread] Opens that file for appending; NULL when it cannot be.
// The caller writes one line and closes it again.
[[nodiscard]] std::FILE* Main_Open_Log(const char* configured);

// [any thread] Deletes every file `configured` may have written: the plain
// name and the numbered ones _000 to _999. Answers how many.
int Main_Delete_Log(const char* configured);

// [gui thread] A new run: the folder failure will be reported again (tests).
void Main_Log_Files_Reset();
