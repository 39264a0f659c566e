// The ADAC NM rows of the fixture table and their block writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// One tagged entry: its id, value type (0 text, 1 short, 2 int, 3 float)
// and value.
struct Adac_Entry {
  uint16_t id;
  int8_t type;
  std::string text = {};
  int32_t value = 0;
  float real = 0;
};

// A header block of `count` entries (10, 65 or 88 fix its size), the values
// after the entry table.
std::string Adac_Block(uint16_t count, const std::vector<Adac_Entry>& entries);

void Adac_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
