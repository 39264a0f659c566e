// Every text the headset volume mode writes, in one place: identity,
// traces, the session's reports and the "VR:" help and usage lines.
#pragma once

#include "support/utilcore/messages.h"

namespace volume_texts {

inline constexpr char Name[] = "Volume VR";
#ifdef VORLAN_VR_VOLUME_B
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 15 2018)";
#else
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
#endif
inline constexpr char Sort[] = "Mode VR, 091";
inline constexpr char Word[] = "VR";

}  // namespace volume_texts
