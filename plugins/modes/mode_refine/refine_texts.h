// The texts of the module in plugins/modes/mode_refine.
#pragma once

namespace refine_texts {

inline constexpr char Name[] = "Optimize Media";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 130";

}  // namespace refine_texts
