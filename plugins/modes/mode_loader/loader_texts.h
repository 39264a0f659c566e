// The texts of the module in plugins/modes/mode_loader.
#pragma once

namespace loader_texts {

inline constexpr char Name[] = "Load";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 020";

}  // namespace loader_texts
