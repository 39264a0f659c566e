// The Elscint Esteen MR rows of the fixture table, and the image file
// writer its data-set tests share.
#pragma once

#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// An image file: the text header, a form feed and a blank, then 16-bit
// big-endian pixels 0, 1, 2 ...
std::string Esteen_Image(const std::string& header, int pixels);
void Esteen_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
