// The Shimadzu rows of the fixture table (SCT-5000 CT, MR), and the file
// writers their own tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// An SCT-5000 file: the 512-byte header of a `matrix` x `matrix` CT image
// of image type `type`, then the pixel words as given (big-endian).
std::string Sct_File(int16_t matrix, int16_t type, const std::vector<uint16_t>& words);
// A Shimadzu MR file of `slices` slices of 4 x 3 pixels: the header, the
// slice records (block sizes `sizes`, positions 10 mm apart), the pixels.
std::string Shimadzu_Mr_File(int16_t slices, const std::vector<int16_t>& sizes);
void Shimadzu_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
