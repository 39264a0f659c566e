// The whole open path over bytes held in memory, in the order the
// workstation opens a file: the format probe (or a format given), the header
// read (follow-on data sets, post-processing, identity keys), then for every
// record the orientation, the pixel read and, for a record of several
// images, the split into one record per image. Shared by the targets that
// drive whole readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/core/image_format.h"

// Opens `size` bytes at `data` (copied into a buffer of exactly that size,
// so any read past it shows). `format` None detects the format.
void Fuzz_Open_Path(const uint8_t* data, std::size_t size, Image_Format_Id format = Image_Format_Id::None);
