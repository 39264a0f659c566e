// The clip region's arithmetic, without GL: the ring gizmo's mesh and its
// pick by the controller ray, the planes of the prism and how a matrix
// moves them, and the grey ramp of the clip page's picture.
//
// Matrices are row-vector (a point p maps to p · M); a plane (nx, ny, nz, d)
// holds the points x with n · x + d = 0.
//
// Threads: none of it keeps state; any thread.
#pragma once

#include <cstdint>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace volume_clip {

inline constexpr float No_Hit = 549755813888.0f;          // 2^39
inline constexpr float Parallel = 1.0f / 549755813888.0f;  // 2^-39
inline constexpr float Ring_Width = 0.01f;
inline constexpr float Cut_Z = 0.5f, Ring_Top = 0.51f;
inline constexpr int Ring_Quads = 16;
inline constexpr int Ring_Vertices = 4 * Ring_Quads;

// An axis-aligned box of the clip frame.
struct Box {
  float lo[3], hi[3];
};

// The slab test: the entry parameter of the ray (origin + t · dir) into the
// box, or No_Hit when it misses. An axis the ray runs along (its component
// within ±2^-39) needs the origin inside that slab. Negative when the
// origin is inside the box.
float Box_Hit(const Box& box, const Vector_4& origin, const Vector_4& dir);

// The four bars of the ring (inner half-width s, outer s + 0.01, z 0.5 to
// 0.51), in the order left, right, bottom, top.
void Ring_Bars(float s, Box out[4]);
// The smallest entry of the ray (clip frame) into a bar, or No_Hit.
float Ring_Pick(float s, const Vector_4& origin, const Vector_4& dir);

// The ring's 16 quads: 64 corners (x, y, z) and their face normals.
void Ring_Mesh(float s, float vertices[Ring_Vertices * 3], float normals[Ring_Vertices * 3]);

// Plane i (0 the cut at z 0.5, 1 to 4 the sides at ±s) of the clip frame.
void Base_Plane(int i, float s, float out[4]);
// The plane moved by a: with P the plane's symmetric matrix ((p, 1) · P ·
// (p, 1)ᵀ = n · p + d), P' = a · P · aᵀ. For the planes of the clip frame
// in the room, a is the inverse of the clip frame's placement.
void Move_Plane(const Matrix_4x4& a, const float in[4], float out[4]);

// One row of the grey ramp picture, `n` columns from grey lo to hi, packed
// RGBA with red lowest and alpha 255: black below `black` and white above
// `white` (the other way round when white <= black), the two levels marked
// yellow where they fall in the range, the columns beside the white mark
// black. A range of no width is one colour; equal levels are a step.
void Ramp_Row(float lo, float hi, float black, float white, int n, std::uint32_t* row);

}  // namespace volume_clip
