// Grey levels read across slices, and the regularity test of a group of
// frames (whether the frames under a node make a regular volume).
#pragma once

#include <cstdint>

#include "support/utilcore/vector4.h"

class Vorlan_2D;

// Bits of Fct_Group_Test.
inline constexpr std::uint32_t GROUP_NO_CHILD = 0x80000000u;
inline constexpr std::uint32_t GROUP_ONE_CHILD = 0x40000000u;
inline constexpr std::uint32_t GROUP_TILTED = 0x20000000u;
inline constexpr std::uint32_t GROUP_SHIFTED = 0x10000000u;
inline constexpr std::uint32_t GROUP_CURVED = 0x8000000u;
inline constexpr std::uint32_t GROUP_THICKNESS = 0x4000000u;
inline constexpr std::uint32_t GROUP_SPACING = 0x2000000u;
inline constexpr std::uint32_t GROUP_SIZE = 0x1000000u;
inline constexpr std::uint32_t GROUP_TIME_UNEVEN = 0x800000u;
inline constexpr std::uint32_t GROUP_TIME_MAX_ZERO = 0x400000u;
inline constexpr std::uint32_t GROUP_TIME_MIN_ZERO = 0x200000u;
inline constexpr std::uint32_t GROUP_STEP_UNEVEN = 0x80000u;
inline constexpr std::uint32_t GROUP_STEP_MAX_ZERO = 0x40000u;
inline constexpr std::uint32_t GROUP_STEP_MIN_ZERO = 0x20000u;
inline constexpr std::uint32_t GROUP_DECREASING = 0x10000u;

// [any thread] The grey level at (x, y, z, t) between the voxels of two
// records (A the slice zi, B the next one, wrapping to slice 0), weighted
// by the smoothstep 2d³ − 3d² + 1 of each distance; missing samples are left
// out. 0x7FFFFFFF without both records.
int Fct_GLI_Interpolate(Vorlan_2D* node, void* record_a, void* record_b, Vector_4 position);

// [gui thread] How regular the frames under `node` are (the bits above, ORed
// with the frames' Image_Flag words); 0 when no iterator slot is free.
std::uint32_t Fct_Group_Test(Vorlan_2D* node);
