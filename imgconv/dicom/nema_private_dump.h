// Diagnostic copies of private data (a decoded parameter header, raw vendor
// blocks) for whoever traces a difficult file. They hold patient-derived
// data, so they are written only while the trace is on, only into the
// scratch folder, and only as new files of the user alone: the name gets a
// unique suffix and the file is created exclusively (an existing file or
// link is never followed or replaced). A dump that cannot be written is
// simply skipped; the read goes on. [any thread]
#pragma once

#include <cstddef>
#include <string>

// [any thread] Writes `size` bytes of `data` into a new file
// "<scratch>/<stem>_XXXXXX<extension>". Answers the path written, or an
// empty text when nothing was written (trace off, no scratch folder,
// create or write failure; a partial file is removed).
std::string Nema_Private_Dump(const char* stem, const char* extension, const void* data,
                              std::size_t size);
