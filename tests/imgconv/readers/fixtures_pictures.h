// The rows of the fixture table for the pictures (PNG, GIF, BMP).
#pragma once

#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

void Picture_Rows(std::vector<Fixture>* t);

// The 2 x 1 PNG of a red and a half-transparent blue pixel (with a comment
// that makes the file long enough for detection from memory).
std::string Two_Pixel_Png();

}  // namespace vendor_fixtures
