// Every text the slice tracking tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace track_texts {

inline constexpr char Name[] = "Slice Tracking";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Cuda Slice Tracking";
inline constexpr char Word[] = "Scout";
// Init hands this line to the script reader; the word in it has to match Word, which
// Script_Register returns, so change both together.
inline constexpr char Key_Line[] = "key: \".\"  map \"Scout: select\"";

inline constexpr char Trace_Parse[] = "Tool Cuda Pilot Lines: Script_Parse(nb_arg=%d)";
// Select passes hit[0], hit[1] and hit[2] as ints, so the three conversions must stay in number
// and type.
inline constexpr char Trace_Hit[] = " hit: %d %d %d ";
inline constexpr char Iterator_Name[] = "Cuda Tool Slice: Cuda_Slice_Adjust";

inline constexpr char Usage[] = STYLE_BLUE "Scout: " STYLE_BLUE "Select";
inline constexpr const char* Help_Lines[] = {
    STYLE_BOLD STYLE_WHITE "------ Pilot Lines -------------",
    Usage,
};

}  // namespace track_texts
