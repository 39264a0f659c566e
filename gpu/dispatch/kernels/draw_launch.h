// Private to gpu_dispatch: the kernels that expand the device surfaces and
// the voxel list into the flat vertex, normal and colour arrays the GL
// buffers hold. One thread per triangle or listed voxel; every launch is
// one grid of ceil(n / threads) blocks.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// A triangle list: three node indices per triangle into `nodes` positions.
struct Surface_Array_Args {
  std::uint32_t n;            // triangles
  std::uint32_t nodes;        // positions in `node`; an index at or past it draws the triangle collapsed
  const std::uint32_t* ind;   // 3 × n node indices
  const float* node;          // 3 floats per node
};

// Nine floats per triangle: its three corners.
cudaError_t Array_Vertex_Launch(const Surface_Array_Args& a, float* out, int threads);
// Nine floats per triangle: (p2 − p1) × (p0 − p1), three times.
cudaError_t Array_Normal_Launch(const Surface_Array_Args& a, float* out, int threads);

struct Surface_Color_Args {
  std::uint32_t n;            // triangles
  const std::uint8_t* code;   // one colour code per triangle
  const std::uint32_t* table; // 128 colour words, indexed by codes below 128
  std::uint32_t preview;      // the word of codes 128 and above
};
// Three colour words per triangle.
cudaError_t Array_Color_Launch(const Surface_Color_Args& a, std::uint32_t* out, int threads);

// The voxel list: ids of listed voxels in a work volume of rx × ry × rz.
struct Voxel_Array_Args {
  std::uint32_t n;              // listed voxels
  std::uint32_t rx, ry, rz;
  const std::uint32_t* id;      // n work indices, x fastest
  const std::uint8_t* flag;     // n flag bytes (VOXEL_CUT_FACE 0x40)
  const std::int16_t* grd;      // three per work voxel
  std::uint8_t view;            // bit 0 x, bit 1 y, bit 2 z of the view direction below 0
  float clip[3];                // normal of the first clip plane
};

// Point mode: one vertex (three 16-bit values) per voxel, its corner.
cudaError_t Array_1_Vertex_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads);
// Face mode: the three quadrilaterals facing the viewer, 12 vertices.
cudaError_t Array_2_Vertex_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads);
// One normal per voxel, or the same normal twelve times.
cudaError_t Array_1_Normal_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads);
cudaError_t Array_2_Normal_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads);
// The voxel's colour word twelve times.
cudaError_t Array_2_Color_Launch(std::uint32_t n, const std::uint32_t* col, std::uint32_t* out, int threads);

// The face-mode corners: for axis k (x, y, z) and side s (0: the view
// component is not negative, 1: it is), four corners as offsets (dx, dy, dz)
// from the voxel's corner, counter-clockwise seen from outside the cube, so
// each quad's front faces away from the cube.
inline constexpr std::uint8_t Voxel_Quad_Corner[3][2][4][3] = {
    {{{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
    {{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
    {{{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
};

// The same table packed for device code: corner c of axis k on side s is
// the 3 bits (dx | dy << 1 | dz << 2) at bit 3 × (4k + c) of word s.
constexpr std::uint64_t Voxel_Quad_Pack(int side) {
  std::uint64_t w = 0;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 4; ++c) {
      const std::uint8_t* d = Voxel_Quad_Corner[k][side][c];
      w |= std::uint64_t(d[0] | d[1] << 1 | d[2] << 2) << (3 * (4 * k + c));
    }
  return w;
}
inline constexpr std::uint64_t Voxel_Quad_Front = Voxel_Quad_Pack(0);
inline constexpr std::uint64_t Voxel_Quad_Back = Voxel_Quad_Pack(1);
