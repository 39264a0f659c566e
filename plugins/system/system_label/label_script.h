// The "Tag:" lines and the lines of the state script that restore the
// label table. [script thread]; Save also runs on the autosave thread.
#pragma once

#include <cstdio>

namespace label_script {

// Script_Parse: >0 handled, 0 not this module's line (also after the help).
int Parse(int nb_arg, char** args);
// Script_Save: 1 something differs from the start (written when `file` is
// not NULL), -1 nothing to write, 0 the file could not be written.
int Save(std::FILE* file);

}  // namespace label_script
