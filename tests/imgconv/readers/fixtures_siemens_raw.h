// The rows of the fixture table for the Siemens raw CT and MR readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

void Siemens_Raw_Rows(std::vector<Fixture>* t);

// A NUMARIS 2 header block (5632 little-endian bytes, VAX floats) with a
// directory of `entries` entries stating the record size `record`; its parts
// are written at (number - 5) × `placed` (a part past the block's end is
// cut there). The values are those the rows of the table check.
struct Numaris_2 {
  int16_t entries = 10;
  int16_t record = 512;
  int16_t placed = 512;
  // Record numbers of the installation, measurement, image text, pixel,
  // patient and image parts.
  std::array<int16_t, 6> numbers = {6, 7, 11, 16, 12, 13};
  char right = 'R', top = 'A';  // the direction letters of the edge labels
  std::string system = "MAGNETOM";
  int32_t mode = 600;
};
std::string Numaris_2_Block(const Numaris_2& n);

}  // namespace vendor_fixtures
