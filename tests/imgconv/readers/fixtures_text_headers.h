// The rows of the fixture table for the readers of plain-text headers (raw
// text header, Siemens RDA and SPF, Philips QLAB) and of tar archives.
#pragma once

#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

void Text_Header_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
