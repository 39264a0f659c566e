// The surface stage's entry: the full build, or the update of the box that
// the editors changed, in place in the lists that the last build left.
#include <algorithm>
#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/services/read_clock.h"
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

constexpr const char* kName = "Cuda_Update_Shell";
constexpr int kThreads = 256;

signed char exponents[12] = {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18};

void Flag_Set(std::uint32_t set, std::uint32_t clear) {
  if (auto* flag = cuda_vars::flag.Get()) Shared_Change_Bits(flag, clear, set);
}

void Run(int kernel, Chunk_Launch_Fct launch, Shell_Region_Args* r, const char* sync, const char* step,
         std::uint32_t count) {
  Chunked_Step s{&exponents[kernel], launch, r, sync, step, __FILE__, __LINE__, nullptr, nullptr};
  s.threads = kThreads;
  r->s.count = count;
  (void)Cuda_Launch_Chunked(s, static_cast<int>(count));
}

// Room for at least `need` items in the list at *slot (holding `used`
// items of `per` elements, room `*cap`): a list short of room is moved to
// one with an eighth more, so that updates that keep adding copy it seldom.
template <typename T>
void Grow(T** slot, std::uint32_t used, std::uint32_t need, std::uint32_t* cap, std::size_t per, const char* label) {
  if (need <= *cap && *slot != nullptr) return;
  const std::uint32_t room = Shell_Room(need);
  T* list = Shell_Alloc<T>(std::size_t(room) * per, "cudaMalloc[poly_index]");
  if (*slot == nullptr) used = 0;
  CUDA_FATAL_CHECK(cudaMemset(list + std::size_t(used) * per, 0, std::size_t(room - used) * per * sizeof(T)),
                   "cudaMemset[cuda_cube]");
  if (used != 0)
    CUDA_FATAL_CHECK(cudaMemcpy(list, *slot, std::size_t(used) * per * sizeof(T), cudaMemcpyDeviceToDevice),
                     "cudaMemset[cuda_cube]");
  Stage_Free(slot, label);
  *slot = list;
  *cap = room;
}

// The edges' view of the kept buffers, for the update's kernels.
Shell_Edges Edges_Of(const Shell_Buffers& kept) {
  Shell_Edges m{};
  if (kept.node_groups_valid) m.first = kept.node_first, m.bits = kept.node_bits;
  if (kept.edge_slots != 0) m.keys = kept.edge_keys, m.nodes = kept.edge_nodes, m.mask = kept.edge_slots - 1;
  return m;
}

// Room in the table of appended nodes for `more` entries, the table at
// most half full: a table short of room moves into one at least four times
// the entries, so that it moves seldom.
void Edges_Room(Shell_Buffers* kept, std::uint32_t more) {
  const std::uint64_t need = std::uint64_t(kept->edge_used) + more;
  if (2 * need <= kept->edge_slots) return;
  std::uint64_t slots = 1024;
  while (slots < 4 * need) slots *= 2;
  Shell_Edges_Move m{};
  m.from = Edges_Of(*kept);
  m.to.keys = Shell_Alloc<unsigned long long>(slots, "cudaMalloc[node_index]");
  m.to.nodes = Shell_Alloc<std::uint32_t>(slots, "cudaMalloc[node_index]");
  m.to.mask = std::uint32_t(slots - 1);
  CUDA_FATAL_CHECK(cudaMemset(m.to.keys, 0, slots * sizeof(unsigned long long)), "cudaMemset[node_index]");
  if (kept->edge_used != 0) {
    m.count = kept->edge_slots;
    Chunked_Step step{&exponents[11], Shell_Edges_Rehash_Launch, &m, "cudaDeviceSynchronize[Node_Append]",
                      "Cuda_Update_Shell (edges)", __FILE__, __LINE__, nullptr, nullptr};
    step.threads = kThreads;
    (void)Cuda_Launch_Chunked(step, static_cast<int>(m.count));
  }
  Stage_Free(&kept->edge_keys, "cudaFree[node_index]");
  Stage_Free(&kept->edge_nodes, "cudaFree[node_index]");
  kept->edge_keys = m.to.keys;
  kept->edge_nodes = m.to.nodes;
  kept->edge_slots = std::uint32_t(slots);
}

// The triangle places left when fewer triangles came than went: the list's
// last triangles move into those below its new end.
void Fill_Holes(Shell_Region_Args* r, Cuda_Step_Timer* timer) {
  const std::uint32_t left = r->dropped - r->added;
  r->tail_empty = Shell_Alloc<std::uint32_t>(std::size_t(left) + 1, "cudaMalloc[poly_index]");
  r->hole_flag = Shell_Alloc<std::uint32_t>(std::size_t(left) + 1, "cudaMalloc[poly_index]");
  r->hole_at = Shell_Alloc<std::uint32_t>(left, "cudaMalloc[poly_index]");
  CUDA_FATAL_CHECK(cudaMemset(r->tail_empty, 0, (std::size_t(left) + 1) * 4), "cudaMemset[cuda_cube]");
  CUDA_FATAL_CHECK(cudaMemset(r->hole_flag, 0, (std::size_t(left) + 1) * 4), "cudaMemset[cuda_cube]");
  Run(8, Poly_Hole_Mark_Launch, r, "cudaDeviceSynchronize[Polygon_List_Compact]", "Cuda_Update_Shell (holes)", left);
  (void)Cuda_Scan(r->hole_flag, left + 1);
  Run(9, Poly_Hole_Place_Launch, r, "cudaDeviceSynchronize[Polygon_List_Compact]", "Cuda_Update_Shell (holes)", left);
  Run(10, Poly_Tail_Keep_Launch, r, "cudaDeviceSynchronize[Polygon_List_Compact]", "Cuda_Update_Shell (holes)", left);
  (void)Cuda_Scan(r->tail_empty, left + 1);
  Run(6, Polygon_List_Compact_Launch, r, "cudaDeviceSynchronize[Polygon_List_Compact]", "Cuda_Update_Shell (compact)",
      left);
  Stage_Free(&r->tail_empty, "cudaFree[poly_flag]");
  Stage_Free(&r->hole_flag, "cudaFree[poly_flag]");
  Stage_Free(&r->hole_at, "cudaFree[poly_flag]");
  timer->Step("Cuda_Update_Shell (compact)");
}

// The cubes of the last box update, for the colour stage of the same run.
// [dispatching thread: the runs are one at a time]
struct Updated_Box {
  bool partial = false;
  int lo[3] = {}, hi[3] = {};
} updated;

// The update proper; `box` is the cube region, the lists exist and fit.
void Update_Region(Access_Cuda_Hold& gpu_hold, const std::uint16_t* res, const Stage_Box& box, Cuda_Step_Timer* timer) {
  Vox_Info** vox = cuda_vars::shell_vox.Get();
  std::uint32_t* node_nb = cuda_vars::node_nb.Get();
  std::uint32_t* poly_nb = cuda_vars::poly_nb.Get();
  float** node_pos = cuda_vars::node_pos.Get();
  std::uint32_t** poly_ind = cuda_vars::poly_ind.Get();
  std::uint8_t** poly_col = cuda_vars::poly_col.Get();
  Shell_Buffers& kept = Shell_Kept();

  Shell_Region_Args r{};
  Shell_Launch_Args(&r.s, res);
  r.s.vox = *vox;
  r.edges = Edges_Of(kept);
  r.s.cube_empty = kept.cube_empty;
  r.s.row_lanes = kept.row_lanes;
  r.x0 = std::uint32_t(box.start[0]), r.y0 = std::uint32_t(box.start[1]), r.z0 = std::uint32_t(box.start[2]);
  r.nx = std::uint32_t(box.size[0]), r.ny = std::uint32_t(box.size[1]), r.nz = std::uint32_t(box.size[2]);
  r.mx = std::min<std::uint32_t>(r.nx + 1, res[0] - r.x0);
  r.my = std::min<std::uint32_t>(r.ny + 1, res[1] - r.y0);
  r.mz = std::min<std::uint32_t>(r.nz + 1, res[2] - r.z0);
  const std::uint32_t n_r = r.nx * r.ny * r.nz, n_m = r.mx * r.my * r.mz;
  const std::uint32_t region_groups = (n_r + Shell_Group - 1) / Shell_Group;
  r.old_polys = *poly_nb;
  r.old_nodes = *node_nb;

  r.cube_ident = Shell_Alloc<std::uint8_t>(n_r, "cudaMalloc[cube_ident]");
  gpu_hold.Pause("Cuda_Update_Shell (mem1!)");
  Run(0, Marching_Cube_Geom_Launch, &r, "cudaDeviceSynchronize[Marching_Cube_Update]", "Cuda_Update_Shell (geom)",
      n_r);
  r.s.poly_index = Shell_Alloc<std::uint32_t>(region_groups, "cudaMalloc[poly_index]");
  r.drop_index = Shell_Alloc<std::uint32_t>(region_groups, "cudaMalloc[poly_index]");
  // Marks over the node region only: the work stays with the box.
  r.node_flag = Shell_Alloc<std::uint32_t>(n_m, "cudaMalloc[poly_index]");
  CUDA_FATAL_CHECK(cudaMemset(r.node_flag, 0, std::size_t(n_m) * 4), "cudaMemset[cuda_cube]");
  gpu_hold.Pause("Cuda_Update_Shell (mem4b!)");
  Run(1, Marching_Cube_Update_Launch, &r, "cudaDeviceSynchronize[Marching_Cube_Update]",
      "Cuda_Update_Shell (update)", n_r);
  r.dropped = Cuda_Scan(r.drop_index, region_groups);
  r.added = Cuda_Scan(r.s.poly_index, region_groups);
  timer->Step("Cuda_Update_Shell (Scan2!)");
  r.drop_list = Shell_Alloc<std::uint32_t>(r.dropped, "cudaMalloc[poly_index]");
  if (r.dropped != 0)
    Run(2, Poly_Drop_Launch, &r, "cudaDeviceSynchronize[Polygon_Update_Vox]", "Cuda_Update_Shell (vox)", n_r);

  r.s.node_pos = *node_pos;
  Run(3, Node_Visit_Existing_Launch, &r, "cudaDeviceSynchronize[Node_Visit_Existing]",
      "Cuda_Update_Shell (visit1)", n_m);
  const std::uint32_t node_groups = (n_m + Shell_Group - 1) / Shell_Group;
  r.node_count = Shell_Alloc<std::uint32_t>(std::size_t(3) * node_groups, "cudaMalloc[node_count]");
  gpu_hold.Pause("Cuda_Update_Shell (mem5!)");
  Run(4, Node_Visit_New_Launch, &r, "cudaDeviceSynchronize[Node_Visit_New]", "Cuda_Update_Shell (visit2)", n_m);
  const std::uint32_t new_nodes = Cuda_Scan(r.node_count, 3 * node_groups);
  Edges_Room(&kept, new_nodes);
  r.edges = Edges_Of(kept);
  // New nodes go after the old ones, in place while there is room; a list
  // that moves is a list the drawer must not read meanwhile.
  Flag_Set(CUDA_FLAG_LISTS_BUSY, 0);
  if (kept.node_buf != *node_pos) kept.node_cap = Shell_Round32(r.old_nodes);
  Grow(node_pos, r.old_nodes, r.old_nodes + new_nodes, &kept.node_cap, 3, "cudaFree[Cuda_Node_Pos]");
  kept.node_buf = *node_pos;
  gpu_hold.Pause("Cuda_Update_Shell (mem6c)");
  r.s.node_pos = *node_pos;
  Run(5, Node_Append_Launch, &r, "cudaDeviceSynchronize[Node_Append]", "Cuda_Update_Shell (node)", n_m);
  *node_nb = r.old_nodes + new_nodes;
  kept.edge_used += new_nodes;
  Stage_Free(&r.node_flag, "cudaFree[node_flag]");
  Stage_Free(&r.node_count, "cudaFree[node_count]");

  r.end = r.old_polys + r.added - r.dropped;
  if (kept.poly_buf != *poly_ind || kept.col_buf != *poly_col) kept.poly_cap = 0;
  if (r.end > kept.poly_cap) {
    std::uint32_t cap = kept.poly_cap;
    Grow(poly_ind, r.old_polys, r.end, &cap, 3, "cudaFree[Cuda_Poly_Ind]");
    cap = kept.poly_cap;
    Grow(poly_col, r.old_polys, r.end, &cap, 1, "cudaFree[Cuda_Poly_Col]");
    Grow(&kept.poly_cube, r.old_polys, r.end, &kept.poly_cap, 1, "cudaFree[Cuda_Poly_Ind]");
    kept.poly_buf = *poly_ind;
    kept.col_buf = *poly_col;
    gpu_hold.Pause("Cuda_Update_Shell (mem7b)");
  }
  r.s.poly_ind = *poly_ind;
  r.s.poly_cube = kept.poly_cube;
  r.poly_col = *poly_col;
  // Every changed cube gets its record, also one left with no triangle.
  Run(7, Poly_Append_Launch, &r, "cudaDeviceSynchronize[Poly_Append]", "Cuda_Update_Shell (poly)", n_r);
  if (r.added < r.dropped) Fill_Holes(&r, timer);
  *poly_nb = r.end;
  Stage_Free(&r.drop_list, "cudaFree[poly_flag]");
  Stage_Free(&r.drop_index, "cudaFree[poly_flag]");
  Stage_Free(&r.cube_ident, "cudaFree[cube_ident]");
  Stage_Free(&r.s.poly_index, "cudaFree[poly_count]");
  timer->Step("Cuda_Update_Shell (end)");
}

}  // namespace

bool Cuda_Shell_Updated_Box(int lo[3], int hi[3]) {
  if (!updated.partial) return false;
  updated.partial = false;
  for (int a = 0; a < 3; ++a) lo[a] = updated.lo[a], hi[a] = updated.hi[a];
  return true;
}

namespace {

// A whole build; the first one after a read tells the read clock (its
// triangle count read under the GPU lock, as every writer holds it).
float Whole_Build() {
  const float ms = Cuda_Compute_Shell();
  if (!Read_Clock_Surface_Awaited()) return ms;
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint32_t* poly_nb = cuda_vars::poly_nb.Get();
  // A build that found no work volume left the lists of an older one.
  const bool built = vol.wrk.res != nullptr && vol.wrk.Tag() != nullptr && Shell_Kept().valid && poly_nb != nullptr;
  const std::uint32_t triangles = built ? *poly_nb : 0;
  gpu_hold.Release();
  if (built) Read_Clock_Surface(triangles);
  return ms;
}

}  // namespace

float Cuda_Update_Shell(Dispatch_Word* word) {
  updated.partial = false;
  if (word == nullptr || !(*word & CUDA_UPDATE_REGION)) return Whole_Build();
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return 0.0f;
  const Region_3D* refresh = vol.refresh_car;
  if (refresh == nullptr) {
    gpu_hold.Release();
    return Whole_Build();
  }
  // The cube region: the box widened by a voxel, cut to the cubes.
  Stage_Box box = Stage_Box_Of(Cuda_Car_2_Wrk(*refresh), res, 1);
  for (int a = 0; a < 3; ++a) {
    const int last = std::min(box.start[a] + box.size[a] - 1, int(res[a]) - 2);
    box.size[a] = std::max(0, last - box.start[a] + 1);
  }
  // An empty box changes nothing.
  if (box.Count() == 0) return 0.0f;

  // The update edits the lists of the last build in place: after the
  // surface was freed, or when the work volume changed size, the records
  // and node counts it would read are missing or of another volume, so the
  // surface is built whole instead.
  const Shell_Buffers& kept = Shell_Kept();
  const std::uint32_t* node_nb = cuda_vars::node_nb.Get();
  const std::uint32_t* poly_nb = cuda_vars::poly_nb.Get();
  const bool counts = node_nb != nullptr && poly_nb != nullptr && cuda_vars::poly_ind.Get() != nullptr &&
                      cuda_vars::poly_col.Get() != nullptr && cuda_vars::node_pos.Get() != nullptr;
  const bool fits = counts && kept.valid && kept.res[0] == res[0] && kept.res[1] == res[1] && kept.res[2] == res[2] &&
                    cuda_vars::shell_vox.Value() != nullptr &&
                    (*node_nb == 0 || cuda_vars::node_pos.Value() != nullptr) &&
                    (*poly_nb == 0 || (cuda_vars::poly_ind.Value() != nullptr &&
                                       cuda_vars::poly_col.Value() != nullptr &&
                                       kept.poly_cube != nullptr && kept.poly_buf == *cuda_vars::poly_ind.Get() &&
                                       kept.poly_cap >= *poly_nb));
  if (!fits) {
    gpu_hold.Release();
    return Whole_Build();
  }
  Cuda_Step_Timer timer;
  Flag_Set(CUDA_FLAG_SHELL_BUSY, 0);
  for (;;) {
    const std::uint32_t* flag = vol.flag;
    if (flag == nullptr || !(Shared_Load(flag) & CUDA_FLAG_VR_EDIT)) break;
    gpu_hold.Pause(kName, 5);
  }
  Update_Region(gpu_hold, res, box, &timer);
  updated.partial = true;
  for (int a = 0; a < 3; ++a) {
    updated.lo[a] = box.start[a];
    updated.hi[a] = box.start[a] + box.size[a] - 1;
  }
  Flag_Set(CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR,
           CUDA_FLAG_SHELL_BUSY | CUDA_FLAG_LISTS_BUSY | CUDA_FLAG_LOADING);
  gpu_hold.Release();
  return timer.Total(kName);
}
