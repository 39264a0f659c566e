// Limits of meshlib: a mesh count beyond these is a damaged file or a fault.
#pragma once

#include <cstddef>

namespace movie_limits {

inline constexpr int Max_Nodes = 1 << 26;
inline constexpr int Max_Polys = 1 << 26;
// Largest mesh file the readers load.
inline constexpr std::size_t Max_File_Bytes = std::size_t{1} << 31;

}  // namespace movie_limits
