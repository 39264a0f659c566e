// The six shapes the measuring tools are built of, each drawn lit in the
// current model-view frame and picked by the controller ray: an axis-aligned
// box, a prism of six corners, an arrow head (the prism with bevelled
// edges), a cylinder along x, a sphere, and a grab handle (a cylinder with
// rounded ends).
//
// Boxes are six floats (x0, x1, y0, y1, z0, z1); a picked box takes each
// pair in either order. Prisms are six corner pointers: p0 p1 p2 one end,
// p3 p4 p5 the other, opposite them. A ray is a start o and a direction d
// (far point minus start): the answer is the parameter t of the hit (o + t
// d), or Vr_Measure_Miss.
//
// Spheres and cylinders come in partial meshes chosen by the low four bits
// of a flag byte (sphere: 0 whole, 1 half z >= 0, 2 quarter z, y >= 0, 3
// eighth x, y, z >= 0; cylinder: 0 whole with 16 sides, 1 half, 2 quarter;
// other levels draw nothing), turned by the high bits (sphere: bits 4-5
// quarter turns about x, then bits 6-7 about z; cylinder: bits 4-7 about x).
// Each level's mesh goes into a buffer object on first use in a context.
//
// Threads: *_Hit touch no GL [any thread]; *_Draw need the context current
// [drawing thread]. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "support/utilcore/vector4.h"

void VR_Measure_Box_Draw(const float* box, std::uint32_t colour);
float VR_Measure_Box_Hit(const float* box, const Vector_4& o, const Vector_4& d);

void VR_Measure_Prism_Draw(Vector_4* const* corners, std::uint32_t colour);
float VR_Measure_Prism_Hit(Vector_4* const* corners, const Vector_4& o, const Vector_4& d);

void VR_Measure_Arrow_Draw(Vector_4* const* corners, float bevel, std::uint32_t colour);
float VR_Measure_Arrow_Hit(Vector_4* const* corners, const Vector_4& o, const Vector_4& d);

void VR_Measure_Cylinder_Draw(const Vector_4* centre, float radius, float length, std::uint32_t colour,
                              std::uint8_t flag);
float VR_Measure_Cylinder_Hit(const Vector_4* centre, float radius, float length, const Vector_4& o,
                              const Vector_4& d);

void VR_Measure_Sphere_Draw(const Vector_4* centre, float radius, std::uint32_t colour, std::uint8_t flag);
float VR_Measure_Sphere_Hit(const Vector_4* centre, float radius, const Vector_4& o, const Vector_4& d);

void VR_Measure_Grab_Draw(const Vector_4* centre, float radius, float length, std::uint32_t colour);
float VR_Measure_Grab_Hit(const Vector_4* centre, float radius, float length, const Vector_4& o,
                          const Vector_4& d);

// [any thread, no GL] The triangle test under the prism pick: t of the ray
// in the triangle's plane when the point lies inside (hits behind the start
// count), else Vr_Measure_Miss.
float VR_Measure_Triangle_Hit(const Vector_4& a, const Vector_4& b, const Vector_4& c, const Vector_4& o,
                              const Vector_4& d);

// [any thread, no GL] The unit meshes: writes the quads' corners (3 floats
// each) of a level into `out` (room for 384 sphere or 64 cylinder corners)
// and answers the corner count, 0 for a level that is not drawn.
int VR_Measure_Sphere_Mesh(int level, float* out);
int VR_Measure_Cylinder_Mesh(int level, float* out);

// The tools' sizes of their shapes.
inline constexpr float Vr_Measure_Bevel = 0.003f;
inline constexpr float Vr_Measure_Grab_Radius = 0.006f, Vr_Measure_Grab_Length = 0.024f;
inline constexpr float Vr_Measure_Knob_Radius = 0.006f;
