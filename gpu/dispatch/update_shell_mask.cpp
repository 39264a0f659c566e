// The mask surfaces: the surface of the voxels carrying one label bit, built
// whole (no cube records or edge maps are kept for it), every node in the
// middle of its edge, into the eight slots of `$CUDA_MASK_*`.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/shell_launch.h"
#include "gpu/access/scan.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

constexpr const char* kName = "Cuda_Compute_Mask";
// Eight of the 32-lane groups the kernels count by, so no group is split between blocks.
constexpr int kThreads = 256;

// Indexed by the `kernel` argument of Run, not in launch order: entry 4 belongs to the inside
// pass, which runs first. The values outlive a call and are shared by all eight masks.
signed char exponents[5] = {18, 20, 20, 18, 18};

// The step holds the address of `a`, so the count stored after it is built still reaches the
// launch.
void Run(int kernel, Chunk_Launch_Fct launch, Shell_Args* a, const char* sync, std::uint32_t count) {
  Chunked_Step s{&exponents[kernel], launch, a, sync, "Cuda_Compute_Mask (loop)", __FILE__, __LINE__, nullptr,
                 nullptr};
  s.threads = kThreads;
  a->count = count;
  (void)Cuda_Launch_Chunked(s, static_cast<int>(count));
}

// The slots of mask i, or false when the variables are not there.
struct Mask_Slots {
  // Each points at element i of a published array, so a write through it changes the variable
  // itself.
  std::uint32_t* node_nb;
  float** node_pos;
  std::uint32_t* poly_nb;
  std::uint32_t** poly_ind;
};

// The index is checked before any pointer is offset, and `out` stays untouched on false.
bool Slots(int i, Mask_Slots* out) {
  std::uint32_t* node_nb = cuda_vars::mask_node_nb.Value();
  float** node_pos = cuda_vars::mask_node_pos.Value();
  std::uint32_t* poly_nb = cuda_vars::mask_poly_nb.Value();
  std::uint32_t** poly_ind = cuda_vars::mask_poly_ind.Value();
  if (i < 0 || i > 7 || node_nb == nullptr || node_pos == nullptr || poly_nb == nullptr || poly_ind == nullptr)
    return false;
  *out = Mask_Slots{node_nb + i, node_pos + i, poly_nb + i, poly_ind + i};
  return true;
}

}  // namespace

// Also called by Cuda_Compute_Mask while it holds the GPU lock, which nests.
int Cuda_Cleanup_Mask_Geom(int i) {
  Mask_Slots m;
  if (!Slots(i, &m)) return 0;
  Access_Cuda_Hold gpu_hold("Cuda_Cleanup_Geom");
  Stage_Free(m.poly_ind, "cudaFree[Cuda_Mask_Poly_Ind]");
  *m.poly_nb = 0;
  Stage_Free(m.node_pos, "cudaFree[Cuda_Mask_Node_Pos]");
  *m.node_nb = 0;
  if (auto* flag = cuda_vars::flag.Get()) Shared_Set_Bits(flag, CUDA_FLAG_VBO_MASK);
  return 1;
}

// Counts first, then allocates and fills: the triangle and node totals size the lists that the two
// store passes write. The early returns come before any slot is changed, so the previous surface
// and its counts stay as they were.
float Cuda_Compute_Mask(int i) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  Mask_Slots m;
  if (res == nullptr || res[0] < 2 || res[1] < 2 || res[2] < 2 || !Slots(i, &m)) return 0.0f;
  const std::uint64_t n_v64 = std::uint64_t(res[0]) * res[1] * res[2];
  const Shell_Rows rows = Shell_Rows_Of(res, Shell_Group);
  int checked = 0;
  // Checked with the 31 added because the rounding up to groups below adds it in 32 bits: 33
  // voxels give (33 + 31) / 32 = 2 groups.
  if (!Stage_Launch_Count(n_v64 + 31, kName, &checked) || !Stage_Launch_Count(rows.lanes, kName, &checked))
    return 0.0f;
  Cuda_Step_Timer timer;
  Shell_Args a;
  Shell_Launch_Args(&a, res);
  if (a.tag == nullptr) return 0.0f;
  // Nothing edits a mask surface in place, so it keeps no cube records and
  // no edge maps: the kernels skip them.
  a.inside_mask = std::uint8_t(1u << i);
  const std::uint32_t n_v = static_cast<std::uint32_t>(n_v64), lanes = std::uint32_t(rows.lanes);
  const std::uint32_t cube_groups = lanes / Shell_Group;
  const std::uint32_t voxel_groups = (n_v + Shell_Group - 1) / Shell_Group;
  // The main build's scratch: the surfaces are built one after the other.
  Shell_Scratch(&a, res, cube_groups);
  Run(4, Inside_Bits_Launch, &a, "cudaDeviceSynchronize[Inside_Bits_Mask]", voxel_groups);
  Run(0, Marching_Cube_Launch, &a, "cudaDeviceSynchronize[Marching_Cube_Mask]", cube_groups);
  // The scan turns counts into first indices and answers the total: 2, 0, 3 become 0, 2, 2 with 5
  // triangles.
  const std::uint32_t polys = Cuda_Scan_In_Place(a.poly_index, cube_groups);
  std::uint32_t nodes = 0;
  if (polys != 0) {
    // Three entries a group, one per axis. Unlike the full build's, these last for this call only.
    a.node_index = Shell_Alloc<std::uint32_t>(std::size_t(3) * voxel_groups, "cudaMalloc[node_index]");
    a.node_bits = Shell_Alloc<std::uint32_t>(std::size_t(3) * voxel_groups, "cudaMalloc[node_index]");
    Run(1, Node_Offsets_Launch, &a, "cudaDeviceSynchronize[Node_Offsets_Mask]", voxel_groups);
    nodes = Cuda_Scan_In_Place(a.node_index, 3 * voxel_groups);
  }
  if (polys != 0 && nodes != 0) {
    // No capacity is kept for masks, so a list is reused only for an equal count. Compare before
    // the new count is stored. 33 nodes get room for 64, or 192 floats.
    if (nodes != *m.node_nb || *m.node_pos == nullptr) {
      Stage_Free(m.node_pos, "cudaFree[Cuda_Mask_Node_Pos]");
      *m.node_pos = Shell_Alloc<float>(std::size_t(Shell_Round32(nodes)) * 3, "cudaMalloc[Cuda_Mask_Node_Pos]");
    }
    *m.node_nb = nodes;
    a.node_pos = *m.node_pos;
    Run(2, Node_Store_Launch, &a, "cudaDeviceSynchronize[Node_Store_Mask]", voxel_groups);
    if (polys != *m.poly_nb || *m.poly_ind == nullptr) {
      Stage_Free(m.poly_ind, "cudaFree[Cuda_Mask_Poly_Ind]");
      *m.poly_ind = Shell_Alloc<std::uint32_t>(std::size_t(Shell_Round32(polys)) * 3, "cudaMalloc[Cuda_Mask_Poly_Ind]");
    }
    *m.poly_nb = polys;
    a.poly_ind = *m.poly_ind;
    Run(3, Poly_Store_Launch, &a, "cudaDeviceSynchronize[Poly_Store_Mask]", cube_groups);
  }
  // The arguments carry these into the triangle pass too, so they are freed only after it.
  Stage_Free(&a.node_index, "cudaFree[node_index]");
  Stage_Free(&a.node_bits, "cudaFree[node_index]");
  // An empty result drops the mask's previous surface; the cleanup raises the redraw flag itself.
  if (polys == 0 || nodes == 0) {
    (void)Cuda_Cleanup_Mask_Geom(i);
  } else if (std::uint32_t* flag = vol.flag) {
    Shared_Set_Bits(flag, CUDA_FLAG_VBO_MASK);
  }
  gpu_hold.Release();
  return timer.Total(kName);
}
