// The J.Morita CBCT rows of the fixture table, and the volume writer its
// companion tests share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// A volume file: `elements` at the start of the header block, "CArray3D"
// and the six `ranges` at `marker_at` in it (none when they do not fit), then `pixels` 16-bit values
// from -10 up right after the ranges; the block is padded to its size.
std::string JMorita_Volume(const std::string& elements, std::size_t marker_at, const int32_t ranges[6],
                           int pixels);
void JMorita_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
