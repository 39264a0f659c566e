// The Philips and Hitachi rows of the fixture table (MRH1, JUSTFF, HDL1),
// and the file writers their own tests share.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// A length that is the data's own.
inline constexpr int32_t Data_Length = INT32_MIN;
// An MRH1 block: its key, a length (little-endian) and the data.
std::string Mrh1_Block(const char* key, const std::string& data, int32_t length = Data_Length);
// A JUSTFF item: big-endian tag, type code, length, data.
std::string Justff_Item(int tag, int type, const std::string& data, int32_t length = Data_Length);
// An HDL1 header of a 4 x 3 image: CT (image code ' ') or MR (code 'P'),
// with the compression character given; the pixel bytes follow.
std::string Hdl1_File(bool mr, char compression, const std::string& pixels);
// Big-endian 16-bit values.
std::string Be16_Values(const std::vector<int>& values);
void Philips_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
