// Private to gpu_dispatch: the kernels of the marching-cubes surface build,
// their arguments and launches. One thread per cube or per voxel of the
// work volume; counts and ranks are kept per group of 32 lanes whatever the
// block size, so the lists come out in the same order on every device.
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

// Items counted together in poly_index and node_index.
inline constexpr unsigned Shell_Group = 32;

// Division of a voxel or row number (below 2^31) by a volume side d
// (1..65535) as a multiply and a shift, exact there: the voxel kernels find
// each thread's row without a divide per thread.
struct Shell_Div {
  std::uint32_t m;
  unsigned shift;
};

inline Shell_Div Shell_Div_Of(std::uint32_t d) {
  unsigned l = 0;
  while ((std::uint64_t(1) << l) < d) ++l;
  // m = ceil(2^(31+l) / d) < 2^32; the error n*(m*d - 2^(31+l)) stays
  // below 2^(31+l) for n < 2^31, so the quotient is never rounded up.
  const std::uint64_t p = std::uint64_t(1) << (31 + l);
  return Shell_Div{std::uint32_t((p + d - 1) / d), 31 + l};
}

// Which node each edge of the volume carries, as the partial update needs
// it, without an entry per voxel: the nodes of the last full build follow
// from its counts (`first`, `bits`: per group of 32 voxels and axis, the
// group's first node and the lanes with a node, the build's node_index and
// node_bits), and the nodes that updates appended since are looked up in a
// small open-addressed table keyed by voxel and axis. An update never takes
// an edge's node away, so both only gain entries until the next full build.
// A null `first` stands for a build without nodes, a null `keys` for an
// empty table.
struct Shell_Edges {
  const std::uint32_t* first;    // per group of voxels and axis: first node of the full build
  const std::uint32_t* bits;     // per group of voxels and axis: lanes with a node of the full build
  unsigned long long* keys;      // per slot: (voxel << 2 | axis) + 1 of an appended node; 0 a free slot
  std::uint32_t* nodes;          // per slot: that node
  std::uint32_t mask;            // slots - 1; the slots are a power of 2
};

struct Shell_Args {
  std::uint32_t count;           // groups of 32 voxels (Inside_Bits, the node kernels) or of 32 lanes of cube rows (the cube kernels)
  std::uint32_t rx, ry, rz;      // work volume size
  Shell_Div div_x, div_y;        // by rx, by ry
  Shell_Div div_rg, div_cy;      // by the groups of a cube row (row_lanes / 32), by ry - 1
  std::uint32_t* inside;         // per group of 32 voxels: the lanes inside (Inside_Bits), padded by Shell_Inside_Words
  float threshold;
  const std::uint8_t* tag;       // work labels
  const float* gli;              // work grey levels
  const std::uint16_t* face;     // face table (device)
  Vox_Info* vox;                 // main surface records; NULL: none kept (masks)
  std::uint32_t* poly_index;     // per group of 32 lanes of cube rows: triangles, then first triangle
  std::uint32_t* node_index;     // per group of voxels and axis: nodes, then first node
  std::uint32_t* node_bits;      // per group of voxels and axis: lanes whose edge carries a node
  float* node_pos;               // 3 floats per node
  std::uint32_t* poly_ind;       // 3 node numbers per triangle
  std::uint32_t* poly_cube;      // cube of each triangle; NULL: not kept (masks)
  std::uint32_t* cube_empty;     // per group of 32 lanes of cube rows: records holding case 0, case 255
  std::uint32_t records_zero;    // 1: the records are new and all zero (case 0, no triangle), whatever cube_empty says
  std::uint32_t row_lanes;       // lanes of a cube row in the cube kernels (a multiple of 32)
  std::uint8_t inside_mask;      // 0: the main inside test; else a mask bit
};

// The cube kernels' launch over the rows of cubes of a work volume of size
// `res`, each row starting a block of `threads` lanes (a multiple of 32):
// the blocks a row takes and the lanes of all rows (0 without cubes).
struct Shell_Rows {
  std::uint32_t row_blocks;
  std::uint64_t lanes;
};
Shell_Rows Shell_Rows_Of(const std::uint16_t* res, unsigned threads);

// Words of the inside bits of a work volume of size `res`: one per group of
// 32 voxels, then zeros past the volume as far as the kernels read (a
// slice and a row past the last voxel, and the last group's neighbour).
inline std::size_t Shell_Inside_Words(const std::uint16_t* res) {
  const std::size_t n_v = std::size_t(res[0]) * res[1] * res[2];
  return (n_v + std::size_t(res[0]) * res[1] + res[0]) / Shell_Group + 4;
}

// Chunk_Launch_Fct's: `context` is the Shell_Args; each runs a thread per
// group of 32. Inside_Bits writes `inside` (a thread per group of 32
// voxels), from which the others work: the cube kernels (Marching_Cube,
// Poly_Store) over groups of 32 lanes of cube rows (Shell_Rows lanes / 32),
// the node kernels (Node_Offsets, Node_Store) over groups of 32 voxels.
cudaError_t Inside_Bits_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Marching_Cube_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Offsets_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Store_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Store_Launch(void* context, int first_block, int blocks, int threads, int count);

// The update of a box: region cubes x0.. (nx, ny, nz), and the node region
// with the same first corner (mx, my, mz) that holds every voxel at which an
// edge of a region cube starts.
struct Shell_Region_Args {
  Shell_Args s;                        // s.vox, s.poly_ind, s.poly_cube: the lists edited in place
  Shell_Edges edges;                   // the nodes of the edges; appended ones go into its table
  std::uint32_t x0, y0, z0, nx, ny, nz, mx, my, mz;
  std::uint8_t* cube_ident;            // new case per region cube
  std::uint32_t* drop_index;           // per group of region cubes: triangles dropped, then first place
  std::uint32_t* drop_list;            // places of the dropped triangles, in region order
  std::uint32_t* node_flag;            // per node-region voxel: axis bits of edges in use
  std::uint32_t* node_count;           // per group of node-region voxels and axis
  std::uint32_t old_nodes;             // node count before the update
  std::uint32_t old_polys;             // triangle count before the update
  std::uint32_t dropped, added;        // triangles dropped and new
  std::uint32_t end;                   // triangle count after the update
  std::uint32_t* tail_empty;           // per place [end, old_polys) + 1: no triangle there, then ranks
  std::uint32_t* hole_flag;            // per place left, drop_list[added..dropped) + 1: below end, then ranks
  std::uint32_t* hole_at;              // the places below end by rank
  std::uint8_t* poly_col;              // colour codes; NULL: none
};

cudaError_t Marching_Cube_Geom_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Marching_Cube_Update_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Drop_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Visit_Existing_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Visit_New_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Node_Append_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Polygon_List_Compact_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Append_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Hole_Mark_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Hole_Place_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Poly_Tail_Keep_Launch(void* context, int first_block, int blocks, int threads, int count);

// The move of the appended nodes' table into a larger one: every used slot
// of `from` (count slots) is entered into `to`, which starts all free.
struct Shell_Edges_Move {
  Shell_Edges from, to;
  std::uint32_t count;
};
cudaError_t Shell_Edges_Rehash_Launch(void* context, int first_block, int blocks, int threads, int count);
