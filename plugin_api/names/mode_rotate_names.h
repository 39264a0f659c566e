// Names of the variables the rotate mode registers; the GPU stages and the
// 3D overlay read them and take a missing one for the module not loaded. A
// part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char ROTATE_FLT_MATRIX[] = "$ROTATE_FLT_MATRIX";
inline constexpr char ROTATE_FLT_INVERT[] = "$ROTATE_FLT_INVERT";
inline constexpr char ROTATE_MAT_MATRIX[] = "$ROTATE_MAT_MATRIX";
inline constexpr char ROTATE_MAT_CUMUL[] = "$ROTATE_MAT_CUMUL";

}  // namespace var_names
