// Opening one image file: the checks of the name, the conversion library's
// format probe and header read, the reader's warnings, and the pixel read
// that leaves one single-image record per image.
#pragma once

#include <string>

#include "plugins/system/system_load/read_names.h"

struct Kest_Image;

// [gui thread] The NULL-terminated list of the file's image records (a heap
// array the caller frees; the records are released through the conversion
// library), or NULL after messages. Takes the records a worker decoded ahead
// when the file is in the running read-ahead batch.
Kest_Image** Read_File_GLI(const char* name);

// What a decode off the GUI thread leaves for the GUI thread: the progress
// steps it owes, and whether the file must be read again there (the read
// would ask the user something).
struct Read_Decode_Work {
  int steps = 0;
  bool redo = false;
};

// [any thread with `work`; gui thread without] The file's probe, header read
// and pixel read, once its name passed the checks (`parts` split from
// `path`). With `work`, nothing asks the user: a file that would is left
// (NULL, work->redo set) and progress steps are counted there.
Kest_Image** Read_File_Decode(const std::string& path, const read_names::Path_Parts& parts, Read_Decode_Work* work);
