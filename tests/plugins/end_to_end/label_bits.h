// What a label byte of the saved label volume says: the inside test the
// surface makes of it. Shared by the by-hand tests that read labels back.
#pragma once

#include <cstdint>

namespace segment_road {

// The inside test of the surface: threshold or fill unless removed, or hole,
// or projection; hollowing cancels all.
inline bool Solid(std::uint8_t t) {
  return ((((t & 0x05) != 0) && ((t & 0x10) == 0)) || (t & 0x02) != 0 || (t & 0x08) != 0) && (t & 0x20) == 0;
}

}  // namespace segment_road
