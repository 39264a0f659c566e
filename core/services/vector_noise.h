// Vector noise: a three-dimensional gradient noise whose value is a vector
// (the cross product of the lattice gradient and the offset, weighted by a
// cubic falloff), and turbulence sums of it over octaves. The VR modes use it
// to perturb positions.
//
// The permutation and gradient tables are built once, at the first call,
// from the shared generator (random_numbers.h), so the field is fixed for a
// run and depends on the generator's state at that first call.
#pragma once

#include "support/utilcore/vector4.h"

// [any thread] The noise vector at (x, y, z); (0, 0, 0) at lattice points.
// The tables are built under a once-flag, so the first call may come from
// any thread.
Vector_4 Perlin(float x, float y, float z);

// [any thread] Sum over `octaves` of Perlin(f·scale·p) / f, f = 1, 1.9,
// 1.9², ...; (0, 0, 0) for 0 octaves or fewer.
Vector_4 V_Turb(const Vector_4* point, float scale, int octaves);
// [any thread] The same with the absolute value of every component of each
// octave's noise.
Vector_4 V_Turb_Abs(const Vector_4* point, float scale, int octaves);
