// Private to gpu_dispatch: the kernels of the marching-cubes surface build,
// their arguments and launches. One thread per cube or per voxel of the
// work volume; counts and ranks are kept per group of 32 consecutive items
// whatever the block size, so the lists come out in the same order on
// every device.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// One record per cube of the work volume.
struct Vox_Info {
  std::uint8_t ident;         // cube case of the last build
  std::uint8_t count;         // valid entries of poly
  std::uint8_t pad[2];
  std::uint32_t poly[5];      // triangle numbers, in face-table order
};
static_assert(sizeof(Vox_Info) == 24, "Vox_Info is read by other modules as 24 bytes");

// One record per cube of a mask surface: only its case. Mask surfaces are
// always built whole, so they need no triangle numbers (2 bytes a cube
// instead of 24).
struct Vox_Info_2 {
  std::uint8_t ident;
  std::uint8_t count;         // always 0
};
static_assert(sizeof(Vox_Info_2) == 2, "Vox_Info_2 is two bytes a cube");

// Items counted together in poly_index and node_index.
inline constexpr unsigned Shell_Group = 32;

// The edge maps hold node + 1 for an edge that carries a node and 0 for one
// that does not (0 would otherwise be both "no node" and node 0). During a
// build they first hold 1 for a crossed edge, then its 24-bit fraction q.
struct Shell_Args {
  std::uint32_t count;           // cubes (Marching_Cube, Poly_Store) or voxels
  std::uint32_t rx, ry, rz;      // work volume size
  float threshold;
  const std::uint8_t* tag;       // work labels
  const float* gli;              // work grey levels
  const std::uint16_t* face;     // face table (device)
  Vox_Info* vox;                 // main surface records
  Vox_Info_2* vox_mask;          // mask surface records (the _Mask launches)
  std::uint32_t* map[3];         // edge maps X, Y, Z
  std::uint32_t* poly_index;     // per group of cubes: triangles, then first triangle
  std::uint32_t* node_index;     // per group of voxels and axis: nodes, then first node
  float* node_pos;               // 3 floats per node
  std::uint32_t* poly_ind;       // 3 node numbers per triangle
  std::uint8_t inside_mask;      // 0: the main inside test; else a mask bit
};

// Chunk_Launch_Fct's: `context` is the Shell_Args.
cudaError_t Marching_Cube_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Offsets_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Store_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Store_Launch(void* context, int first_block, int blocks, int threads, int count);
// The same two on a mask's records (`vox_mask`).
cudaError_t Marching_Cube_Mask_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Store_Mask_Launch(void* context, int first_block, int blocks, int threads, int count);

// The update of a box: region cubes x0.. (nx, ny, nz), and the node region
// with the same first corner (mx, my, mz) that holds every voxel at which an
// edge of a region cube starts.
struct Shell_Region_Args {
  Shell_Args s;
  std::uint32_t x0, y0, z0, nx, ny, nz, mx, my, mz;
  std::uint8_t* cube_ident;            // new case per region cube
  std::uint32_t* poly_flag;            // per old triangle + 1: dropped, then dropped below
  std::uint32_t* node_flag;            // per node-region voxel: axis bits of edges in use
  std::uint32_t* node_count;           // per group of node-region voxels and axis
  std::uint32_t old_nodes;             // node count before the update
  std::uint32_t surviving;             // old triangles kept
  const std::uint32_t* old_poly_ind;
  const std::uint8_t* old_poly_col;    // NULL: no codes to keep
  std::uint8_t* new_poly_col;
};

cudaError_t Marching_Cube_Geom_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Marching_Cube_Update_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Polygon_Update_Vox_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Visit_Existing_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Visit_New_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Append_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Polygon_List_Compact_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Append_Launch(void* context, int first_block, int blocks, int threads, int count);
