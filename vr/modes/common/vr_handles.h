// The small spheres pages put in the room for the ray to point at and drag
// (handles, light positions), the burst of rays drawn around a selected
// light, and the ray-sphere distance the pages pick them with.
//
// The sphere is a unit sphere of the six faces of the cube [-1, 1]^3, each
// cut into 5 x 5 cells whose corners are pushed onto the sphere: 150 quads,
// 600 vertices, the same floats serving as positions and normals. The rays
// are one segment per quad, from 1.5 v to 200 v, v the quad's first corner.
//
// Threads: drawing on the thread that renders the headset frames, with its
// GL context current; the mesh, the rays' vertices and the distance touch
// no GL. The two GL buffers are made on first use and made again when the
// current context does not know them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/geometry_types.h"
#include "support/utilcore/vector4.h"

inline constexpr int VR_Sphere_Quads = 150;
inline constexpr int VR_Sphere_Floats = VR_Sphere_Quads * 4 * 3;
inline constexpr int VR_Light_Ray_Vertices = 2 * VR_Sphere_Quads;

// [any thread] The sphere's 1,800 floats, quad after quad.
const std::vector<float>& VR_Sphere_Mesh();
// [any thread] The light rays' 900 floats, segment after segment.
std::vector<float> VR_Light_Ray_Mesh();

// [drawing thread] The lit sphere of `radius` at `centre`, in the packed
// colour 0x00BBGGRR. 1; 0 when no mesh could be uploaded.
int VR_Draw_Sphere(const Point_3D& centre, float radius, std::uint32_t colour);
// [drawing thread] The burst of rays at `centre`, scaled, turned by
// `angle` degrees about (0.05, 0.95, 0.15). 1; 0 when nothing was uploaded.
int VR_Draw_Light_Rays(const Point_3D& centre, float scale, std::uint32_t colour, float angle);

// [any thread] The smallest positive t with |o + t d - centre| = radius, in
// units of d's length; VR_Page_No_Hit (2^39) when there is none. A ray
// starting inside answers its exit.
float VR_Ray_Sphere(const Vector_4& centre, float radius, const Vector_4& o, const Vector_4& d);
inline float VR_Ray_Sphere(const Point_3D& centre, float radius, const Vector_4& o, const Vector_4& d) {
  return VR_Ray_Sphere(Vector_4(centre.x, centre.y, centre.z), radius, o, d);
}
