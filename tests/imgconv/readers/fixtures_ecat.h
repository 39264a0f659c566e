// The Siemens ECAT rows of the fixture table, and the file writer its own
// tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// One frame: its sub-header's data type, sizes and z offset (cm).
struct Ecat_Frame {
  int16_t data_type = 6;
  int16_t x = 2, y = 2, z = 1;
  float z_offset = 0.0f;
  int16_t dimensions = 3;
};

// An ECAT 7 file: the main header's file type, frame and gate counts, the
// directory's entries (first blocks, counted from 1; 0 places each frame
// after the one before), then each frame's sub-header and a block of
// voxels.
struct Ecat {
  std::string magic = "MATRIX72v";
  int16_t file_type = 7;
  int16_t frames = 1, gates = 1;
  std::vector<Ecat_Frame> frame_list{Ecat_Frame{}};
  std::vector<int32_t> first_blocks;  // empty: 3, 5, 7 ... one per frame
};
std::string Ecat_File(const Ecat& e);

void Ecat_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
