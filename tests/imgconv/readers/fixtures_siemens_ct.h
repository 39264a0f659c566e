// The rows of the fixture table for the Siemens SOMATOM PLUS and SOMATOM DR
// readers, and the file writers their own tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// A SOMATOM PLUS header block (4096 bytes): the words printed at the left
// and top edges and the values the geometry is made of.
struct Plus {
  std::string left = "RIGHT", top = "ANTERIOR";
  int32_t table = 120, table_sign = -1, vertical_sign = 1;
  int32_t diameter = 250, pilot = 0;
  float scale = 2.0f, zoom = 1.0f;
  std::string centre_h = "  10", centre_v = " -5";
  std::string tilt = "GT-12";  // the gantry tilt as printed
  std::string model = "SOMATOM PLUS";  // the printed text names "SOMATOM PLUS S" for series numbers
  int32_t number = 7;                  // series or image number
};
std::string Plus_Block(const Plus& p);

// A SOMATOM DR file (id 55), or its tape copy (id 56) when `tape`: the
// archive mode, the model code, the matrix, the scan mode and the edge words,
// then `pixels` at the pixel offset.
struct Dr {
  bool tape = false;
  std::string archive = "B2";
  int16_t model = 312;
  int16_t matrix = 16;
  std::string scan_mode = "SA";
  std::string top = "LE", right = "RI";
  std::string pixels;
};
std::string Dr_File(const Dr& d);
// Difference-coded pixels: the row table (c, d per row), then the stream,
// written as it is stored (each pair of bytes swapped).
std::string Dr_Coded(const std::vector<std::pair<int16_t, int16_t>>& rows, const std::vector<uint8_t>& stream);

void Siemens_CT_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
