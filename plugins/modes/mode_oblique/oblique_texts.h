// The texts of the module in plugins/modes/mode_oblique.
#pragma once

namespace oblique_texts {

inline constexpr char Name[] = "Reslice";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 030";

}  // namespace oblique_texts
