// The rows of the fixture table for the Pegasus reader (a JPEG 2000 code
// stream).
#pragma once

#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

void Pegasus_Rows(std::vector<Fixture>* t);

// A 4 x 4 grey JPEG 2000 code stream that detection takes for a Pegasus
// file; every sample decodes to 128.
std::string Pegasus_Stream();

}  // namespace vendor_fixtures
