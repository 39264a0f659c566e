// Inside the picture readers: whole-file loading and pixel buffers with
// their failure messages. Not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/utilcore/images.h"

namespace image_file {

// [any thread] Reads the whole file into `bytes`. Reports (naming `who`) and
// answers false when it cannot be opened or read, or is larger than any
// picture the readers accept.
bool Load(const char* path, const char* who, std::vector<uint8_t>* bytes);

// [any thread] Checks width × height against Image_Max_Pixels and
// allocates the record's pixels. Reports and answers false on failure.
bool Allocate(IGB_data* image, long long width, long long height, int bytes_per_pixel,
              const char* who, const char* path);

// [any thread] Warning "<who>: <what> (<path>)" at level 2.
void Bad_File(const char* who, const char* path, const char* what);

}  // namespace image_file
