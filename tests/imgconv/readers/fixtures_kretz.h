// The Kretz rows of the fixture table, and the entry writer the Kretz file
// tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// One tagged entry: group, element, the value's length, the value.
std::string Kretz_Entry(uint16_t group, uint16_t element, const std::string& value);
// Values as the file stores them, least significant byte first.
std::string Kretz_Doubles(std::initializer_list<double> values);
std::string Kretz_Short(int16_t value);
// The magic, then `entries`, then the end marker.
std::string Kretz_File(const std::string& entries);
void Kretz_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
