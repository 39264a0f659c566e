// The surface stage's entry: the full build, or the update of the box that
// the editors changed, in place in the lists that the last build left.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/model_variables.h"
#include "gpu/access_lock.h"
#include "gpu/chunked_launch.h"
#include "gpu/cuda_fatal.h"
#include "gpu/kernels/shell_launch.h"
#include "gpu/scan.h"
#include "gpu/update_box.h"
#include "gpu/update_dispatch.h"
#include "gpu/update_shell.h"
#include "gpu/update_stages.h"

namespace {

constexpr const char* kName = "Cuda_Update_Shell";
constexpr int kThreads = 256;

Model_Variable v_wrk_res("$CUDA_WRK_RES");
Model_Variable v_refresh("$CUDA_REFRESH_CAR");
Model_Variable v_vox("$CUDA_SHELL_VOX");
Model_Variable v_node_nb("$CUDA_NODE_NB");
Model_Variable v_node_pos("$CUDA_NODE_POS");
Model_Variable v_poly_nb("$CUDA_POLY_NB");
Model_Variable v_poly_ind("$CUDA_POLY_IND");
Model_Variable v_poly_col("$CUDA_POLY_COL");
Model_Variable v_flag("$CUDA_FLAG");

// One slot per kernel number given to Run, 0 to 7. The step gets the slot's address, so a value
// stored there outlasts a single update.
signed char exponents[8] = {18, 18, 18, 18, 18, 18, 18, 18};

// Clears first and sets after, so a bit named in both masks ends up set. Without the flag variable
// nothing happens.
void Flag_Set(std::uint32_t set, std::uint32_t clear) {
  if (auto* flag = v_flag.As<std::uint32_t>()) *flag = (*flag & ~clear) | set;
}

void Run(int kernel, Chunk_Launch_Fct launch, Shell_Region_Args* r, const char* sync, const char* step,
         std::uint32_t count) {
  Chunked_Step s{&exponents[kernel], launch, r, sync, step, __FILE__, __LINE__, nullptr, nullptr};
  s.threads = kThreads;
  r->s.count = count;
  (void)Cuda_Launch_Chunked(s, static_cast<int>(count));
}

// The update proper; `box` is the cube region, the lists exist and fit.
void Update_Region(const std::uint16_t* res, const Stage_Box& box, Cuda_Step_Timer* timer) {
  Vox_Info** vox = v_vox.As<Vox_Info*>();
  std::uint32_t* node_nb = v_node_nb.As<std::uint32_t>();
  std::uint32_t* poly_nb = v_poly_nb.As<std::uint32_t>();
  float** node_pos = v_node_pos.As<float*>();
  std::uint32_t** poly_ind = v_poly_ind.As<std::uint32_t*>();
  std::uint8_t** poly_col = v_poly_col.As<std::uint8_t*>();
  const Shell_Buffers& kept = Shell_Kept();

  Shell_Region_Args r{};
  Shell_Launch_Args(&r.s, res);
  r.s.vox = *vox;
  for (int axis = 0; axis < 3; ++axis) r.s.map[axis] = kept.map[axis];
  r.x0 = std::uint32_t(box.start[0]), r.y0 = std::uint32_t(box.start[1]), r.z0 = std::uint32_t(box.start[2]);
  r.nx = std::uint32_t(box.size[0]), r.ny = std::uint32_t(box.size[1]), r.nz = std::uint32_t(box.size[2]);
  // A row of n cubes has n + 1 corner nodes, so the node region is one wider than the cube region
  // on each axis: x0 = 10 and nx = 5 give mx = 6, nodes 10 to 15. The minimum keeps it inside the
  // volume.
  r.mx = std::min<std::uint32_t>(r.nx + 1, res[0] - r.x0);
  r.my = std::min<std::uint32_t>(r.ny + 1, res[1] - r.y0);
  r.mz = std::min<std::uint32_t>(r.nz + 1, res[2] - r.z0);
  const std::uint32_t n_r = r.nx * r.ny * r.nz, n_m = r.mx * r.my * r.mz;
  const std::uint32_t old_polys = *poly_nb, old_nodes = *node_nb;
  const std::uint32_t n_c = kept.cubes;

  r.cube_ident = Shell_Alloc<std::uint8_t>(n_r, "cudaMalloc[cube_ident]");
  Stage_Turn("Cuda_Update_Shell (mem1!)");
  Run(0, Marching_Cube_Geom_Launch, &r, "cudaDeviceSynchronize[Marching_Cube_Update]", "Cuda_Update_Shell (geom)",
      n_r);
  // One counter per group of cubes, rounded up: with groups of 32, say, 100 cubes would need (100
  // + 31) / 32 = 4.
  r.s.poly_index = Shell_Alloc<std::uint32_t>((n_r + Shell_Group - 1) / Shell_Group, "cudaMalloc[poly_index]");
  r.poly_flag = Shell_Alloc<std::uint32_t>(std::size_t(old_polys) + 1, "cudaMalloc[poly_index]");
  // The marks must start at 0, as the scan below sums all the slots, also those that the kernel
  // leaves alone.
  CUDA_FATAL_CHECK(cudaMemset(r.poly_flag, 0, (std::size_t(old_polys) + 1) * 4), "cudaMemset[cuda_cube]");
  // Marks over the node region only: the work stays with the box.
  r.node_flag = Shell_Alloc<std::uint32_t>(n_m, "cudaMalloc[poly_index]");
  CUDA_FATAL_CHECK(cudaMemset(r.node_flag, 0, std::size_t(n_m) * 4), "cudaMemset[cuda_cube]");
  Stage_Turn("Cuda_Update_Shell (mem4b!)");
  Run(1, Marching_Cube_Update_Launch, &r, "cudaDeviceSynchronize[Marching_Cube_Update]",
      "Cuda_Update_Shell (update)", n_r);
  // Each scan returns the total of its counters: how many old triangles go and how many new ones
  // the region gives. The new triangle lists cannot be sized before both are known.
  const std::uint32_t dropped = Cuda_Scan(r.poly_flag, old_polys + 1);
  const std::uint32_t added = Cuda_Scan(r.s.poly_index, (n_r + Shell_Group - 1) / Shell_Group);
  timer->Step("Cuda_Update_Shell (Scan2!)");
  // Goes over all the cubes of the last build, not just the box, so it is left out when no
  // triangle was dropped.
  if (dropped != 0)
    Run(2, Polygon_Update_Vox_Launch, &r, "cudaDeviceSynchronize[Polygon_Update_Vox]", "Cuda_Update_Shell (vox)",
        n_c);

  r.s.node_pos = *node_pos;
  Run(3, Node_Visit_Existing_Launch, &r, "cudaDeviceSynchronize[Node_Visit_Existing]",
      "Cuda_Update_Shell (visit1)", n_m);
  const std::uint32_t node_groups = (n_m + Shell_Group - 1) / Shell_Group;
  r.node_count = Shell_Alloc<std::uint32_t>(std::size_t(3) * node_groups, "cudaMalloc[node_count]");
  Stage_Turn("Cuda_Update_Shell (mem5!)");
  Run(4, Node_Visit_New_Launch, &r, "cudaDeviceSynchronize[Node_Visit_New]", "Cuda_Update_Shell (visit2)", n_m);
  const std::uint32_t new_nodes = Cuda_Scan(r.node_count, 3 * node_groups);
  // The old nodes are copied to the front unchanged, so the node numbers in the surviving
  // triangles stay valid, and the new nodes follow them. No node is taken out here, even when its
  // last triangle goes. A node is three floats, hence the 12 bytes in the copy.
  float* nodes = Shell_Alloc<float>(std::size_t(Shell_Round32(old_nodes + new_nodes)) * 3, "cudaMalloc[poly_index]");
  if (old_nodes != 0)
    CUDA_FATAL_CHECK(cudaMemcpy(nodes, *node_pos, std::size_t(old_nodes) * 12, cudaMemcpyDeviceToDevice),
                     "cudaMemset[cuda_cube]");
  Stage_Turn("Cuda_Update_Shell (mem6c)");
  r.old_nodes = old_nodes;
  r.s.node_pos = nodes;
  Run(5, Node_Append_Launch, &r, "cudaDeviceSynchronize[Node_Append]", "Cuda_Update_Shell (node)", n_m);
  Stage_Free(&r.node_flag, "cudaFree[node_flag]");
  Stage_Free(&r.node_count, "cudaFree[node_count]");

  Flag_Set(CUDA_FLAG_LISTS_BUSY, 0);
  // With 1000 old triangles, 40 added and 25 dropped, the new list holds 1015.
  const std::uint32_t polys = old_polys + added - dropped;
  std::uint32_t* list = Shell_Alloc<std::uint32_t>(std::size_t(Shell_Round32(polys)) * 3, "cudaMalloc[poly_index]");
  CUDA_FATAL_CHECK(cudaMemset(list, 0, std::size_t(Shell_Round32(polys)) * 12), "cudaMemset[cuda_cube]");
  // Colour codes move with their triangles; new triangles start at 0.
  std::uint8_t* colours = Shell_Alloc<std::uint8_t>(Shell_Round32(polys), "cudaMalloc[Cuda_Poly_Col]");
  CUDA_FATAL_CHECK(cudaMemset(colours, 0, Shell_Round32(polys)), "cudaMemset[Cuda_Poly_Col]");
  Stage_Turn("Cuda_Update_Shell (mem7b)");
  r.s.poly_ind = list;
  // The compaction reads the old lists and writes the new ones, so both must exist side by side
  // until it is done.
  r.old_poly_ind = *poly_ind;
  r.old_poly_col = *poly_col;
  r.new_poly_col = colours;
  if (old_polys != 0)
    Run(6, Polygon_List_Compact_Launch, &r, "cudaDeviceSynchronize[Polygon_List_Compact]",
        "Cuda_Update_Shell (compact)", old_polys);
  Stage_Free(&r.poly_flag, "cudaFree[poly_flag]");
  // The survivors fill the front and the new triangles go behind them: in the example above 975
  // survive, and the 40 new ones take places 975 to 1014.
  r.surviving = old_polys - dropped;
  Run(7, Poly_Append_Launch, &r, "cudaDeviceSynchronize[Poly_Append]", "Cuda_Update_Shell (poly)", n_r);
  Stage_Free(&r.cube_ident, "cudaFree[cube_ident]");
  Stage_Free(&r.s.poly_index, "cudaFree[poly_count]");

  // The old lists are freed only now that the last kernel has run. Each stored pointer is replaced
  // right after its free, and the counts change along with the lists they describe.
  Stage_Free(poly_col, "cudaFree[Cuda_Poly_Col]");
  *poly_col = colours;
  Stage_Free(node_pos, "cudaFree[Cuda_Node_Pos]");
  *node_pos = nodes;
  *node_nb = old_nodes + new_nodes;
  Stage_Free(poly_ind, "cudaFree[Cuda_Poly_Ind]");
  *poly_ind = list;
  *poly_nb = polys;
  timer->Step("Cuda_Update_Shell (end)");
}

}  // namespace

// Builds the whole surface when there is no word, no region bit, no refresh box, or no fitting
// lists from the last build. Answers 0 when there is no work volume or the box is empty, else the
// time taken.
float Cuda_Update_Shell(std::uint32_t* word) {
  if (word == nullptr || !(*word & CUDA_UPDATE_REGION)) return Cuda_Compute_Shell();
  const std::uint16_t* res = Stage_Array<std::uint16_t>(v_wrk_res);
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return 0.0f;
  const Region_3D* refresh = v_refresh.As<Region_3D>();
  if (refresh == nullptr) return Cuda_Compute_Shell();
  // The cube region: the box widened by a voxel, cut to the cubes.
  Stage_Box box = Stage_Box_Of(Cuda_Car_2_Wrk(*refresh), res, 1);
  for (int a = 0; a < 3; ++a) {
    // A row of res voxels has res - 1 cubes, so the last cube is res - 2. With res = 64, a box of
    // 4 from 60 ends at min(63, 62) = 62 and shrinks to 3; a box starting at 63 becomes empty.
    const int last = std::min(box.start[a] + box.size[a] - 1, int(res[a]) - 2);
    box.size[a] = std::max(0, last - box.start[a] + 1);
  }
  // An empty box changes nothing.
  if (box.Count() == 0) return 0.0f;

  Access_Cuda_Data_Init(kName);
  // The update edits the lists of the last build in place: after the
  // surface was freed, or when the work volume changed size, the records
  // and maps it would read are missing or of another volume, so the
  // surface is built whole instead.
  const Shell_Buffers& kept = Shell_Kept();
  // An array may be missing only where its count is 0, since the update then skips the steps that
  // read it.
  const bool fits = kept.valid && kept.res[0] == res[0] && kept.res[1] == res[1] && kept.res[2] == res[2] &&
                    Stage_Array<Vox_Info>(v_vox) != nullptr && v_node_nb.As<std::uint32_t>() != nullptr &&
                    v_poly_nb.As<std::uint32_t>() != nullptr &&
                    (*v_node_nb.As<std::uint32_t>() == 0 || Stage_Array<float>(v_node_pos) != nullptr) &&
                    (*v_poly_nb.As<std::uint32_t>() == 0 || (Stage_Array<std::uint32_t>(v_poly_ind) != nullptr &&
                                                              Stage_Array<std::uint8_t>(v_poly_col) != nullptr));
  if (!fits) {
    Access_Cuda_Data_End(kName);
    return Cuda_Compute_Shell();
  }
  Cuda_Step_Timer timer;
  Flag_Set(CUDA_FLAG_SHELL_BUSY, 0);
  // Waits, without a time limit, until the edit bit drops, looking every 5 ms. The flag is looked
  // up anew on each round, and a missing flag ends the wait.
  for (;;) {
    const std::uint32_t* flag = v_flag.As<std::uint32_t>();
    if (flag == nullptr || !(*flag & CUDA_FLAG_VR_EDIT)) break;
    Access_Cuda_Loop_End(kName);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Access_Cuda_Loop_Init(kName);
  }
  Update_Region(res, box, &timer);
  // The busy bits fall in the same store that raises the buffer bits, and only after the new lists
  // are in place.
  Flag_Set(CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR,
           CUDA_FLAG_SHELL_BUSY | CUDA_FLAG_LISTS_BUSY | CUDA_FLAG_LOADING);
  Access_Cuda_Data_End(kName);
  return timer.Total(kName);
}
