// Private to gpu_dispatch: the surface cleanup kernels, their arguments and
// launches. One thread per triangle, per node or per work voxel.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// Deletion verdicts of a work voxel.
inline constexpr std::int8_t Cleanup_Undecided = 0;
inline constexpr std::int8_t Cleanup_Delete = 1;
inline constexpr std::int8_t Cleanup_Keep = 3;
inline constexpr std::int8_t Cleanup_Blocked = -1;

struct Cleanup_Args {
  std::uint32_t count;             // triangles, nodes or work voxels
  std::uint32_t node_nb;           // nodes of the surface
  const std::uint32_t* poly_ind;   // 3 node numbers per triangle
  const float* node_pos;           // 3 floats per node, work-voxel coordinates
  std::uint32_t* label;            // per node: smallest node of its surface, ~0 for none
  std::uint32_t* rank;             // per node: 1 for a surface's smallest node, then (scanned) its rank
  std::uint32_t* srf_poly;         // surface number per triangle
  std::uint32_t* srf_wrk;          // per work voxel: largest surface number found there
  std::uint32_t rx, ry, rz;        // work volume size
  const std::uint32_t* selection;  // selected surface numbers
  std::uint32_t sel_nb;
  std::uint8_t sel_mode;          // 0: keep the selected surfaces; else delete them
  std::uint8_t* col;              // colour code per triangle
  std::uint8_t plain;             // colouring off: unselected triangles get code 0
  const std::uint8_t* wrk_tag;    // work labels
  const std::int8_t* verdict_in;  // the flood reads one buffer ...
  std::int8_t* verdict;           // ... and writes the other
  std::uint32_t* change;          // voxels a flood pass decided to delete
  std::uint8_t* car_tag;          // GPU volume labels
  std::uint32_t car_res[3];
  std::int32_t roi_min[3];  // first GPU voxel of the work region
  std::uint32_t sampling;   // GPU voxels per work voxel along each axis, at least 1
};

// The pick of a surface under a ray: the walk through the work volume's
// surface numbers from the box entry to the first voxel that carries one.
struct Cleanup_Ray_Args {
  float org[3];                  // ray start (world)
  float dir[3];                  // unit direction
  float box_org[3];              // the work volume's origin
  float inc;                     // its voxel size, one for all three axes
  std::int32_t res[3];           // its size
  const std::uint32_t* srf_wrk;  // surface number per work voxel, x fastest
  std::uint32_t* surf_id;        // one word: the number found, 0 for none
};

// One block of one thread.
cudaError_t Intersect_Cursor_Launch(const Cleanup_Ray_Args& a);

// Chunk_Launch_Fct's: `context` is the Cleanup_Args.
cudaError_t Clean_Step_1_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Clean_Step_4_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Clean_Step_6_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Clean_Wrk_Srf_1_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Color_Select_Launch(void* context, int first_block, int blocks, int threads, int count);

// The pick of a surface among its triangles: per triangle, the distance
// along the ray to where it crosses the triangle (either face), or
// Cleanup_No_Hit. One thread per triangle; `context` is these arguments.
inline constexpr float Cleanup_No_Hit = 3.0e38f;
struct Cleanup_Poly_Ray_Args {
  float org[3];                  // ray start, in node units
  float dir[3];                  // unit direction, in node units
  std::uint32_t count;           // triangles
  std::uint32_t node_nb;         // nodes of the surface
  const std::uint32_t* poly_ind;  // 3 node numbers per triangle
  const float* node_pos;         // 3 floats per node
  float* hit_t;                  // out: one distance per triangle
};
cudaError_t Intersect_Cursor_Poly_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Cleanup_Del_Mark_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Cleanup_Del_Flood_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Cleanup_Del_Work_Launch(void* context, int first_block, int blocks, int threads, int count);
