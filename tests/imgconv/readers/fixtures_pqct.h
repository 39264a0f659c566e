// The pQCT rows of the fixture table, and the file writer its own tests
// share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

struct Pqct {
  std::string device;    // the detector record's device type
  double x_inter = 0;    // "XInter": 0 leaves the calibration to the device type
  uint8_t slice = 1;     // "Slice Num"
  int32_t birth = 19610305;
  int strips = 0;        // 0: a single-image file of 4 × 3 pixels; else the offset table's entries
};

// The whole file; a single image's pixels are 0, 1, 2 ..., the strips of a
// multi-image file alternate between the values 100 and 200.
std::string Pqct_File(const Pqct& p);

void Pqct_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
