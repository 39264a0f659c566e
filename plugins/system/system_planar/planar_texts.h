// The texts of the module in plugins/system/system_planar.
#pragma once

namespace planar_texts {

inline constexpr char Name[] = "2D";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

}  // namespace planar_texts
