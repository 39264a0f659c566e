// The steps of the TIFF header read that follow from the private DSR and
// DEFF records of the open handle: the series number from the file's name,
// the frame count, each frame's time and the field layout of the frames.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/tiff_handle.h"
#include "platform/os/os_handle.h"

// [any thread] Applies the records of `storage` to the record (nothing when
// it has none). 0 after a memory report (fields set before stay).
[[nodiscard]] int TIFF_Header_From_Records(Message_Owner window, Kest_Image* r, const Tiff_Storage& storage);

// [any thread] A DSR clip in colour (any map type but 3, black and white)
// is composed into four 8-bit samples a pixel.
void TIFF_Header_Dsr_Colour(Kest_Image* r, const Tiff_Storage& storage);

// The series number of a DEFF clip: 1 + its name read as a base-26 number
// (letters A to Z, other characters 0; unsigned 32 bits, wrapping).
[[nodiscard]] int32_t TIFF_Deff_Series(const char* name);
// The series number of a DSR clip from the last two characters of its name
// and the last of its folder ("…/7/CLIP12" gives 712); 0 when the name's
// next-to-last character is no digit.
[[nodiscard]] int32_t TIFF_Dsr_Series(const char* path, const char* name);
