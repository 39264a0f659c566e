// Splitting a path into folder, base name and extension.
#pragma once

#include <cstddef>

// Size of each output of Get_Generic_Name, terminator included.
constexpr std::size_t Generic_Name_Max = 256;

// [any thread] Splits `path` into `folder` (everything up to and including the
// last separator, as written), `name` (the base name without extension) and
// `extension` (from the last dot of the base name on, dot included). Both '/'
// and '\\' separate. A dot inside a folder name is not an extension; dots
// that begin the base name are part of the name, so ".bashrc" has no
// extension while ".bashrc.old" has ".old". Each output gets at most 255
// characters and is always terminated (longer parts are cut); NULL outputs
// are skipped; an output may be the path's own buffer. A NULL path gives
// empty outputs and answers 0; otherwise 1.
int Get_Generic_Name(const char* path, char* folder, char* name, char* extension);
