// The Fonar MR rows of the fixture table, and the block writers its own
// tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// One image or scout descriptor.
struct Fonar_Image {
  bool scout;
  int16_t number;
  int16_t angle1, angle2;
  float x, y, z;
  const char* top;   // the column direction's label
  const char* left;  // the row direction's label
  uint16_t cols = 4, rows = 3;
  float fov_cm = 25.6f, thick = 5.0f, spacing = 6.0f;
  int16_t te = 20, tr = 500;
};

// A block: its big-endian length, the code and the body `fields` wrote
// (offsets count from the code's first character; codes ending in '3' are
// little-endian).
std::string Fonar_Index();
std::string Fonar_Patient00(const std::string& name, const std::string& id);
std::string Fonar_Series02(const std::string& date, const std::string& time, const std::string& protocol);
std::string Fonar_Descriptor(const Fonar_Image& d, bool little);
// Big-endian 16-bit pixels 0, 1, 2 ...
std::string Fonar_Pixels(int count);

void Fonar_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
