// The pictures of the study level by modality code (two characters, the
// first in the high byte); NULL for a code without a picture of its own.
#pragma once

#include <cstdint>

namespace class2d_icons {

inline const char* Modality_Icon(std::uint16_t code) {
  constexpr auto C = [](char a, char b) { return std::uint16_t((std::uint8_t(a) << 8) | std::uint8_t(b)); };
  switch (code) {
    case C('C', 'R'): case C('P', 'X'): case C('R', 'G'): return "modality rx.tga";
    case C('C', 'T'): return "modality ct.tga";
    case C('M', 'R'): return "modality mr.tga";
    case C('N', 'M'): case C('P', 'T'): case C('S', 'T'): return "modality nm.tga";
    case C('P', 'H'): case C('S', 'C'): return "modality ph.tga";
    case C('U', 'S'): return "modality us.tga";
    case C('X', 'A'): return "modality xa.tga";
    default: return nullptr;
  }
}

}  // namespace class2d_icons
