// The five grey-level colour maps: entry k of a map of n entries is the
// colour (red, green, blue, alpha bytes) drawn for the k-th step of the
// display window. [any thread]: pure functions of (map, k, n).
#pragma once

#include <cstdint>

namespace colour_maps {

inline constexpr int Map_Nb = 5;

// Every map is allocated with this many entries whatever its built size:
// entries past the size repeat the last one, so a reader that takes a later
// $COLORMAP_GLI_SIZE (at most 65,535) never reads past a map.
inline constexpr std::uint32_t Capacity = 65536;

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Entry k (0 <= k < n, n >= 2) of map `map` (0 grey rising, 1 grey falling,
// 2 hue ramp, 3 hue scale, 4 grey with a red top).
Rgba Entry(int map, std::uint32_t k, std::uint32_t n);

// Fills `out` (Capacity entries of 4 bytes) with map `map` built for n
// entries, padded with its last entry.
void Fill(int map, std::uint32_t n, std::uint8_t* out);

}  // namespace colour_maps
