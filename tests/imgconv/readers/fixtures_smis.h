// The SMIS MR rows of the fixture table, and the file writer the reader's
// own tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// A SMIS file: the image header (matrix, image code, bits per pixel, slope
// and intercept), the comment, `pixel_bytes` counting bytes, the sample file
// name and the parameter text.
struct Smis_File {
  int32_t x = 20, y = 18, z = 1;
  int16_t code = 2;
  int8_t bits = 12;
  float slope = 1.0f, intercept = 0.0f;
  std::string comment;
  std::size_t pixel_bytes = 20 * 18 * 2;
  std::string sample = "sample.smp";
  std::string parameters;
};
std::string Smis_Bytes(const Smis_File& f);

void Smis_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
