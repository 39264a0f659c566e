// Private to gpu_dispatch: what the surface stage's modules share (the full
// build, the partial update, the colour and mask stages).
#pragma once

#include <cstdint>

#include "gpu/access/cuda_fatal.h"
#if !defined(VORLAN_CUDA)
#include "platform/device/device_config.h"
#endif

struct Shell_Args;

// [thread holding the GPU lock] Device allocation of `count` items (at
// least one); failures take the fatal path with `label`. Buffers go with
// Stage_Free (gpu/dispatch/update_box.h).
template <typename T>
T* Shell_Alloc(std::size_t count, const char* label) {
  T* p = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&p), (count == 0 ? 1 : count) * sizeof(T)), label);
  return p;
}
// [thread holding the GPU lock] Shell_Alloc of a buffer that reads as zero.
// On the CPU device a block mapped fresh is zero already and left untouched:
// a first build then writes each page once, where it stores, instead of
// clearing the whole buffer before its kernels write it again.
template <typename T>
T* Shell_Alloc_Zeroed(std::size_t count, const char* label) {
  const std::size_t bytes = (count == 0 ? 1 : count) * sizeof(T);
  T* p = nullptr;
#if defined(VORLAN_CUDA)
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&p), bytes), label);
  CUDA_FATAL_CHECK(cudaMemset(p, 0, bytes), label);
#else
  CUDA_FATAL_CHECK(Device_Malloc_Zeroed(reinterpret_cast<void**>(&p), bytes), label);
#endif
  return p;
}
// Capacities are rounded up to whole groups of 32.
inline std::uint32_t Shell_Round32(std::uint64_t n) { return static_cast<std::uint32_t>((n + 31) / 32 * 32); }
// Room for a node or triangle list of n items that box updates will grow in
// place: an eighth more, so that edits copy the list seldom (never the first).
inline std::uint32_t Shell_Room(std::uint64_t n) { return Shell_Round32(n + n / 8); }
// A list of room `cap` is written over by the next build of n items when
// they fit and use at least half of it: a surface that moved keeps its
// lists, so a build neither maps nor clears fresh memory for them (first
// touch of a fresh list costs more than the build's own writes to it).
inline bool Shell_Room_Fits(std::uint64_t n, std::uint32_t cap) { return n <= cap && n >= cap / 2; }

// What the last full build left on the device for the partial update: the
// record count, which node each edge carries and the volume size they were
// made for. `valid` is false from the start of a build until its records,
// edges and lists agree again, and after the buffers were freed.
struct Shell_Buffers {
  std::uint32_t cubes = 0;
  // The full build's node counts per group of 32 voxels and axis (3 entries
  // a group): the first node of each (after the scan) and the lanes with a
  // node. Kept while the voxel count stays; `node_groups_valid` is false
  // when the last build found no triangle and did not count nodes.
  std::uint32_t node_groups = 0;
  std::uint32_t* node_first = nullptr;
  std::uint32_t* node_bits = nullptr;
  bool node_groups_valid = false;
  // The nodes that partial updates appended since: an open-addressed table
  // of `edge_slots` (a power of 2, 0 before the first) holding `edge_used`
  // entries, at most half full.
  unsigned long long* edge_keys = nullptr;
  std::uint32_t* edge_nodes = nullptr;
  std::uint32_t edge_slots = 0, edge_used = 0;
  // The cube of each triangle, which the update needs to move a triangle
  // and its record entry together.
  std::uint32_t* poly_cube = nullptr;
  // Room (triangles, nodes) of the lists the stage allocated last, and
  // which lists those were: the update grows them in place up to that room.
  std::uint32_t poly_cap = 0, node_cap = 0;
  // What lets a build leave alone the records that have not changed (see
  // Poly_Store): per group of 32 lanes of cube rows (row_lanes a row, for
  // the volume size in res) the records holding case 0 or 255 and no
  // triangle. The update keeps it true.
  std::uint32_t* cube_empty = nullptr;
  std::uint32_t row_lanes = 0;
  // Scratch of the builds (the mask surfaces' too), kept so that a build
  // does not map and first-touch them again: the inside bits
  // (Shell_Inside_Words) and the triangle counts per group of cube lanes.
  std::uint32_t* inside = nullptr;
  std::size_t inside_words = 0;
  std::uint32_t* poly_index = nullptr;
  std::uint32_t poly_groups = 0;
  const void* poly_buf = nullptr;
  const void* col_buf = nullptr;
  const void* node_buf = nullptr;
  std::uint16_t res[3] = {0, 0, 0};
  bool valid = false;
};

// [thread holding the GPU lock] The kept buffers of the full build, which
// the update edits.
Shell_Buffers& Shell_Kept();
// [thread holding the GPU lock] Frees the kept node counts and the table of
// appended nodes.
void Shell_Edges_Free(Shell_Buffers* kept);
// [thread holding the GPU lock] The face table on the device: the one copy
// gpu/access/shell_face.cpp uploads, which the GPU module also publishes as
// `$CUDA_SHELL_FACE`.
const std::uint16_t* Shell_Face();
// [thread holding the GPU lock] Arguments common to the surface kernels for
// a work volume of size `res`: size, threshold, labels, grey levels, face
// table, the layout of the cube rows.
void Shell_Launch_Args(Shell_Args* a, const std::uint16_t* res);
// [thread holding the GPU lock] The kept scratch of a build over a work
// volume of size `res` with `cube_groups` groups of cube lanes: sets
// a->inside and a->poly_index, made anew only when the sizes changed.
void Shell_Scratch(Shell_Args* a, const std::uint16_t* res, std::uint32_t cube_groups);

// [dispatching thread] The cubes [lo, hi] (cube indices of the work volume)
// the last surface run updated in place, when it was a box update; false
// after a full build. Read once: a second call answers false until the next
// box update.
bool Cuda_Shell_Updated_Box(int lo[3], int hi[3]);
// [dispatching thread] The full build; answers the elapsed milliseconds
// (0 unless tracing at level 2 or more).
float Cuda_Compute_Shell();
// [dispatching thread] Frees the surface lists and sets the counts to 0;
// takes the GPU lock itself (it nests). Answers 1.
int Cuda_Cleanup_Geom();
// [dispatching thread] Empties mask surface i (0..7) and asks the drawer for
// new mask buffers; takes the GPU lock itself. Answers 1, or 0 for an index
// out of range or missing mask variables.
int Cuda_Cleanup_Mask_Geom(int i);
