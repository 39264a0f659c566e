// The surface stage's full build: the marching-cubes surface of the work
// label volume, its per-cube records and node counts, over the whole volume.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/shell_launch.h"
#include "gpu/access/scan.h"
#include "gpu/access/shell_face.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

constexpr const char* kName = "Cuda_Compute_Shell";
// A multiple of the 32-item groups the kernels count by; large enough that
// the CPU device's cost per block stays small against the block's work.
constexpr int kThreads = 256;
constexpr std::uint32_t kRefresh = CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR;

Model_Variable v_threshold(var_names::THRESHOLD_VALUE);

// What the last build allocated; the records and node counts are kept between
// builds for the partial update, which must know they fit the volume.
Shell_Buffers kept;

signed char exp_inside = 18, exp_cube = 18, exp_offset = 18, exp_node = 18, exp_poly = 18;

void Flag_Set(std::uint32_t set, std::uint32_t clear) {
  if (auto* flag = cuda_vars::flag.Get()) Shared_Change_Bits(flag, clear, set);
}

// Sliced whatever Delay_Loop says: a whole-volume build must let the
// editors and the drawer in between its chunks.
void Run(signed char* exponent, Chunk_Launch_Fct launch, Shell_Args* args, const char* sync, const char* step,
         std::uint32_t count) {
  Chunked_Step s{exponent, launch, args, sync, step, __FILE__, __LINE__, nullptr, nullptr};
  s.threads = kThreads;
  args->count = count;
  (void)Cuda_Launch_Sliced(s, static_cast<int>(count));
}

}  // namespace

Shell_Buffers& Shell_Kept() { return kept; }

void Shell_Edges_Free(Shell_Buffers* k) {
  Stage_Free(&k->node_first, "cudaFree[node_index]");
  Stage_Free(&k->node_bits, "cudaFree[node_index]");
  Stage_Free(&k->edge_keys, "cudaFree[node_index]");
  Stage_Free(&k->edge_nodes, "cudaFree[node_index]");
  k->node_groups = 0;
  k->node_groups_valid = false;
  k->edge_slots = k->edge_used = 0;
}

const std::uint16_t* Shell_Face() { return Shell_Face_Device(); }

Shell_Rows Shell_Rows_Of(const std::uint16_t* res, unsigned threads) {
  if (res[0] < 2 || res[1] < 2 || res[2] < 2) return Shell_Rows{};
  const std::uint32_t row_blocks = (res[0] - 1u + threads - 1u) / threads;
  return Shell_Rows{row_blocks, std::uint64_t(res[1] - 1u) * (res[2] - 1u) * row_blocks * threads};
}

void Shell_Launch_Args(Shell_Args* a, const std::uint16_t* res) {
  *a = Shell_Args{};
  a->rx = res[0], a->ry = res[1], a->rz = res[2];
  a->div_x = Shell_Div_Of(res[0] != 0 ? res[0] : 1u);
  a->div_y = Shell_Div_Of(res[1] != 0 ? res[1] : 1u);
  // A cube row takes whole groups of 32 lanes.
  const Shell_Rows rows = Shell_Rows_Of(res, Shell_Group);
  a->row_lanes = rows.row_blocks * Shell_Group;
  a->div_rg = Shell_Div_Of(rows.row_blocks != 0 ? rows.row_blocks : 1u);
  a->div_cy = Shell_Div_Of(res[1] > 1 ? res[1] - 1u : 1u);
  const float* threshold = v_threshold.As<float>();
  a->threshold = threshold != nullptr ? *threshold : 45.0f;
  a->tag = cuda_vars::wrk_tag.Value();
  a->gli = cuda_vars::wrk_gli.Value();
  a->face = Shell_Face();
}

void Shell_Scratch(Shell_Args* a, const std::uint16_t* res, std::uint32_t cube_groups) {
  const std::size_t words = Shell_Inside_Words(res);
  if (kept.inside == nullptr || kept.inside_words != words) {
    Stage_Free(&kept.inside, "cudaFree[inside]");
    // Zeroed once: the words past the volume are read and never written.
    kept.inside = Shell_Alloc_Zeroed<std::uint32_t>(words, "cudaMalloc[inside]");
    kept.inside_words = words;
  }
  if (kept.poly_index == nullptr || kept.poly_groups != cube_groups) {
    Stage_Free(&kept.poly_index, "cudaFree[poly_index]");
    kept.poly_index = Shell_Alloc<std::uint32_t>(cube_groups, "cudaMalloc[poly_index]");
    kept.poly_groups = cube_groups;
  }
  a->inside = kept.inside;
  a->poly_index = kept.poly_index;
}

int Cuda_Cleanup_Geom() {
  Access_Cuda_Hold gpu_hold("Cuda_Cleanup_Geom");
  Stage_Free(cuda_vars::poly_col.Get(), "cudaFree[Cuda_Poly_Col]");
  Stage_Free(cuda_vars::poly_ind.Get(), "cudaFree[Cuda_Poly_Ind]");
  Stage_Free(&kept.poly_cube, "cudaFree[Cuda_Poly_Ind]");
  kept.poly_cap = kept.node_cap = 0;
  kept.poly_buf = kept.col_buf = kept.node_buf = nullptr;
  if (auto* n = cuda_vars::poly_nb.Get()) *n = 0;
  Stage_Free(cuda_vars::node_pos.Get(), "cudaFree[Cuda_Node_Pos]");
  if (auto* n = cuda_vars::node_nb.Get()) *n = 0;
  Flag_Set(kRefresh, 0);
  return 1;
}

int Cuda_Cleanup_Shell() {
  Access_Cuda_Hold gpu_hold("Cuda_Cleanup_Shell");
  Stage_Free(cuda_vars::shell_vox.Get(), "cudaFree[Cuda_Shell_Vox]");
  Shell_Edges_Free(&kept);
  Stage_Free(&kept.poly_cube, "cudaFree[Cuda_Poly_Ind]");
  Stage_Free(&kept.cube_empty, "cudaFree[Cuda_Shell_Vox]");
  Stage_Free(&kept.inside, "cudaFree[inside]");
  Stage_Free(&kept.poly_index, "cudaFree[poly_index]");
  kept = Shell_Buffers{};
  gpu_hold.Release();
  return Cuda_Cleanup_Geom();
}

float Cuda_Compute_Shell() {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return 0.0f;
  if (vol.wrk.Tag() == nullptr || vol.wrk.Gli() == nullptr) return 0.0f;
  Vox_Info** vox_slot = cuda_vars::shell_vox.Get();
  std::uint32_t* node_nb = cuda_vars::node_nb.Get();
  std::uint32_t* poly_nb = cuda_vars::poly_nb.Get();
  float** node_pos = cuda_vars::node_pos.Get();
  std::uint32_t** poly_ind = cuda_vars::poly_ind.Get();
  std::uint8_t** poly_col = cuda_vars::poly_col.Get();
  if (vox_slot == nullptr || node_nb == nullptr || poly_nb == nullptr || node_pos == nullptr || poly_ind == nullptr ||
      poly_col == nullptr)
    return 0.0f;
  const std::uint64_t n_v64 = std::uint64_t(res[0]) * res[1] * res[2];
  // The kernels number voxels and the lanes of cube rows in 32 bits.
  const Shell_Rows rows = Shell_Rows_Of(res, Shell_Group);
  int checked = 0;
  if (!Stage_Launch_Count(n_v64 + 31, kName, &checked) || !Stage_Launch_Count(rows.lanes, kName, &checked))
    return 0.0f;

  Cuda_Step_Timer timer;
  Flag_Set(CUDA_FLAG_SHELL_BUSY, 0);
  // A cube needs two voxels along every axis.
  const std::uint32_t n_c = res[0] < 2 || res[1] < 2 || res[2] < 2
                                ? 0
                                : std::uint32_t(res[0] - 1) * std::uint32_t(res[1] - 1) * (res[2] - 1u);
  const std::uint32_t n_v = static_cast<std::uint32_t>(n_v64);
  const std::uint32_t lanes = std::uint32_t(rows.lanes), cube_groups = lanes / Shell_Group;
  const std::uint32_t voxel_groups = (n_v + Shell_Group - 1) / Shell_Group;
  // The marks of empty records hold for these records laid out in these rows.
  const bool same_rows = kept.cube_empty != nullptr && *vox_slot != nullptr && n_c == kept.cubes &&
                         kept.res[0] == res[0] && kept.res[1] == res[1] && kept.res[2] == res[2];
  // New records read as zero: case 0 with no triangle, which is what the
  // triangle pass would write into most of them.
  bool records_zero = false;
  if (n_c != kept.cubes || *vox_slot == nullptr) {
    Stage_Free(vox_slot, "cudaFree[Cuda_Shell_Vox]");
    *vox_slot = Shell_Alloc_Zeroed<Vox_Info>(n_c, "cudaMalloc[Cuda_Shell_Vox]");
    kept.cubes = n_c;
    records_zero = true;
  }
  if (!same_rows) {
    Stage_Free(&kept.cube_empty, "cudaFree[Cuda_Shell_Vox]");
    kept.cube_empty = Shell_Alloc_Zeroed<std::uint32_t>(std::size_t(2) * cube_groups, "cudaMalloc[Cuda_Shell_Vox]");
  }
  kept.row_lanes = rows.row_blocks * Shell_Group;
  // The node counts stay after the build: they tell the update which node
  // each edge carries. The node pass writes every group's entries.
  if (kept.node_groups != voxel_groups || kept.node_first == nullptr) {
    Stage_Free(&kept.node_first, "cudaFree[node_index]");
    Stage_Free(&kept.node_bits, "cudaFree[node_index]");
    kept.node_first = Shell_Alloc<std::uint32_t>(std::size_t(3) * voxel_groups, "cudaMalloc[node_index]");
    kept.node_bits = Shell_Alloc<std::uint32_t>(std::size_t(3) * voxel_groups, "cudaMalloc[node_index]");
    kept.node_groups = voxel_groups;
  }
  kept.node_groups_valid = false;
  // Nodes that updates appended belong to the last surface.
  if (kept.edge_used != 0)
    CUDA_FATAL_CHECK(cudaMemset(kept.edge_keys, 0, std::size_t(kept.edge_slots) * sizeof(*kept.edge_keys)),
                     "cudaMemset[node_index]");
  kept.edge_used = 0;
  kept.res[0] = res[0], kept.res[1] = res[1], kept.res[2] = res[2];
  kept.valid = false;
  timer.Step("Cuda_Compute_Shell (mem1)");

  Shell_Args a;
  Shell_Launch_Args(&a, res);
  a.vox = *vox_slot;
  a.cube_empty = kept.cube_empty;
  a.records_zero = records_zero ? 1u : 0u;
  const bool cubes = rows.lanes != 0;
  std::uint32_t polys = 0;
  if (cubes) {
    Shell_Scratch(&a, res, cube_groups);
    gpu_hold.Pause("Cuda_Compute_Shell (mem2)");
    Run(&exp_inside, Inside_Bits_Launch, &a, "cudaDeviceSynchronize[Inside_Bits]", "Cuda_Compute_Shell (inside)",
        voxel_groups);
    timer.Step("Cuda_Compute_Shell (inside)");
    Run(&exp_cube, Marching_Cube_Launch, &a, "cudaDeviceSynchronize[Marching_Cube]", "Cuda_Compute_Shell (cube)",
        cube_groups);
    timer.Step("Cuda_Compute_Shell (cube)");
    polys = Cuda_Scan_In_Place(a.poly_index, cube_groups);
    timer.Step("Cuda_Compute_Shell (scan1)");
  }
  std::uint32_t nodes = 0;
  if (polys != 0) {
    a.node_index = kept.node_first;
    a.node_bits = kept.node_bits;
    gpu_hold.Pause("Cuda_Compute_Shell (mem3)");
    Run(&exp_offset, Node_Offsets_Launch, &a, "cudaDeviceSynchronize[Node_Offsets]", "Cuda_Compute_Shell (offset)",
        voxel_groups);
    timer.Step("Cuda_Compute_Shell (offset)");
    nodes = Cuda_Scan_In_Place(a.node_index, 3 * voxel_groups);
    kept.node_groups_valid = true;
    timer.Step("Cuda_Compute_Shell (scan2)");
  }
  if (polys == 0 || nodes == 0) {
    // Every cube's record still tells its case, with no triangle; no edge
    // holds a node.
    if (cubes) {
      a.poly_ind = nullptr;
      Run(&exp_poly, Poly_Store_Launch, &a, "cudaDeviceSynchronize[Poly_Store]", "Cuda_Compute_Shell (poly)",
          cube_groups);
    }
    kept.valid = true;
    (void)Cuda_Cleanup_Geom();
    Flag_Set(kRefresh, CUDA_FLAG_SHELL_BUSY);
    gpu_hold.Release();
    return timer.Total(kName);
  }

  Flag_Set(CUDA_FLAG_LISTS_BUSY, 0);
  if (*node_pos == nullptr || kept.node_buf != *node_pos || !Shell_Room_Fits(nodes, kept.node_cap)) {
    Stage_Free(node_pos, "cudaFree[Cuda_Node_Pos]");
    kept.node_cap = Shell_Room(nodes);
    *node_pos = Shell_Alloc_Zeroed<float>(std::size_t(kept.node_cap) * 3, "cudaMalloc[Cuda_Node_Pos]");
    kept.node_buf = *node_pos;
  }
  *node_nb = nodes;
  a.node_pos = *node_pos;
  Run(&exp_node, Node_Store_Launch, &a, "cudaDeviceSynchronize[Node_Store]", "Cuda_Compute_Shell (node)",
      voxel_groups);
  timer.Step("Cuda_Compute_Shell (node)");

  if (*poly_ind == nullptr || *poly_col == nullptr || kept.poly_cube == nullptr || kept.poly_buf != *poly_ind ||
      kept.col_buf != *poly_col || !Shell_Room_Fits(polys, kept.poly_cap)) {
    Stage_Free(poly_col, "cudaFree[Cuda_Poly_Col]");
    kept.poly_cap = Shell_Room(polys);
    *poly_col = Shell_Alloc_Zeroed<std::uint8_t>(kept.poly_cap, "cudaMalloc[Cuda_Poly_Col]");
    Stage_Free(poly_ind, "cudaFree[Cuda_Poly_Ind]");
    *poly_ind = Shell_Alloc_Zeroed<std::uint32_t>(std::size_t(kept.poly_cap) * 3, "cudaMalloc[Cuda_Poly_Ind]");
    Stage_Free(&kept.poly_cube, "cudaFree[Cuda_Poly_Ind]");
    kept.poly_cube = Shell_Alloc<std::uint32_t>(kept.poly_cap, "cudaMalloc[Cuda_Poly_Ind]");
    kept.poly_buf = *poly_ind;
    kept.col_buf = *poly_col;
  } else if (polys != *poly_nb) {
    // Colour codes belong to the triangles they were set for; a surface of
    // another count starts uncoloured, as in fresh lists.
    CUDA_FATAL_CHECK(cudaMemset(*poly_col, 0, polys), "cudaMemset[Cuda_Poly_Col]");
  }
  *poly_nb = polys;
  a.poly_ind = *poly_ind;
  a.poly_cube = kept.poly_cube;
  Run(&exp_poly, Poly_Store_Launch, &a, "cudaDeviceSynchronize[Poly_Store]", "Cuda_Compute_Shell (poly)",
      cube_groups);
  timer.Step("Cuda_Compute_Shell (poly)");
  kept.valid = true;

  Flag_Set(kRefresh, CUDA_FLAG_SHELL_BUSY | CUDA_FLAG_LISTS_BUSY | CUDA_FLAG_LOADING);
  gpu_hold.Release();
  return timer.Total(kName);
}
