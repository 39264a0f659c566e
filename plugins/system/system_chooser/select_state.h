// The selection module's variables ($SELECT_FRM_NB, $SELECT_GLI_MIN,
// $SELECT_GLI_MAX): written by its update on the GUI thread, read by the
// histogram panel and the grey-level tools through their addresses.
#pragma once

#include <cstdint>

namespace select_state {

inline std::uint16_t Frame_Nb = 0;
inline float GLI_Min = 0.0f;
inline float GLI_Max = 0.0f;

}  // namespace select_state
