// The texts of the module in plugins/system/system_curve.
#pragma once

namespace curve_texts {

inline constexpr char Name[] = "1D";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

}  // namespace curve_texts
