// The texts of the module in plugins/modes/mode_fillgaps.
#pragma once

namespace fillgaps_texts {

inline constexpr char Name[] = "Hole Filling";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 120";

}  // namespace fillgaps_texts
