// The rows of the fixture table for the Siemens raw CT and MR readers.
#pragma once

#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

void Siemens_Raw_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
