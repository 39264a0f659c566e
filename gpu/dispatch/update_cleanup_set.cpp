// Surface cleanup, the search: the connected surfaces of the triangle list
// (two triangles are connected when they share a node), numbered from 1 in
// the order of each surface's smallest node, and per work voxel the largest
// surface number among the triangles whose centroid lies in it. Labels are
// settled on the host by a union-find that links every root to the smaller
// one, so each node ends labelled with its surface's smallest node after
// one sweep, however the surface winds: a surface is never counted as
// several.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/cleanup_launch.h"
#include "gpu/access/scan.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr const char* kName = "Cuda_Update_Cleanup_Set";
constexpr const char* kWrkName = "Cuda_Update_Cleanup_Wrk";
// The value memset leaves in each label when it fills the buffer with 0xFF bytes. It is not a node
// number, so it must never be used as an index into the labels.
constexpr std::uint32_t kNoLabel = 0xFFFFFFFFu;

signed char exp_step1 = 18, exp_step4 = 18, exp_step6 = 18, exp_wrk = 18;

// A missing variable reads as 0, so callers need only one test for "nothing there".
std::uint32_t Count(cuda_vars::Var<std::uint32_t>& v) {
  const auto* p = v.Get();
  return p != nullptr ? *p : 0;
}

// The root of node k, halving the path on the way.
std::uint32_t Root(std::uint32_t* label, std::uint32_t k) {
  // Needs a node whose chain of labels stays inside the array, not one still at kNoLabel. With 5
  // pointing to 3, 3 to 1 and 1 to itself, Root of 5 points 5 straight at 1 and returns 1.
  while (label[k] != k) {
    label[k] = label[label[k]];
    k = label[k];
  }
  return k;
}

// Every node of a triangle joins the set of the triangle's smallest root;
// a root only ever points to a smaller node, so an ascending sweep then
// leaves each node labelled with its set's smallest node.
void Settle(std::uint32_t* label, std::uint32_t nodes, const std::uint32_t* poly_ind, std::uint32_t polys) {
  // Example: triangle (7,4,9) on fresh labels links 7 and 9 to 4. Then (9,2,3) finds the roots 4,
  // 2 and 3 and links 4 and 3 to 2. The sweep moves 7 and 9 from 4 to 2, so all five nodes end at
  // 2.
  for (std::uint32_t p = 0; p < polys; ++p) {
    const std::uint32_t* n = poly_ind + 3 * std::size_t(p);
    // A node number past the label array would be read and written out of bounds, so such a
    // triangle joins nothing.
    if (n[0] >= nodes || n[1] >= nodes || n[2] >= nodes) continue;
    const std::uint32_t r[3] = {Root(label, n[0]), Root(label, n[1]), Root(label, n[2])};
    // All three roots are found before any link is written; taking the smallest keeps every link
    // pointing downwards, which the final sweep relies on.
    const std::uint32_t m = std::min({r[0], r[1], r[2]});
    for (std::uint32_t x : r) label[x] = m;
  }
  // One pass is enough because a label is never larger than its node: by the time k is reached,
  // the node it points to already has its final label. Unused nodes are skipped, as their label is
  // no index.
  for (std::uint32_t k = 0; k < nodes; ++k)
    if (label[k] != kNoLabel) label[k] = label[label[k]];
}

// Host labelling of the device labels; false after a host memory failure
// (reported).
bool Host_Labels(Cleanup_Args* a, std::uint32_t polys) {
  auto* local_A = static_cast<std::uint32_t*>(std::malloc(std::size_t(a->node_nb) * 4));
  if (local_A == nullptr) {
    MEMORY_ERROR_MALLOC("local_A", a->node_nb, 4);
    return false;
  }
  // Twelve bytes per triangle: three 32-bit node numbers.
  auto* poly_ind = static_cast<std::uint32_t*>(std::malloc(std::size_t(polys) * 12));
  if (poly_ind == nullptr) {
    MEMORY_ERROR_MALLOC("poly_ind", polys, 12);
    std::free(local_A);
    return false;
  }
  CUDA_FATAL_CHECK(cudaMemcpy(local_A, a->label, std::size_t(a->node_nb) * 4, cudaMemcpyDeviceToHost),
                   "cudaMemcpy[local_A]");
  CUDA_FATAL_CHECK(cudaMemcpy(poly_ind, a->poly_ind, std::size_t(polys) * 12, cudaMemcpyDeviceToHost),
                   "cudaMemcpy[poly_ind]");
  Settle(local_A, a->node_nb, poly_ind, polys);
  // The settled labels replace the device ones, because the later kernels are launched with this
  // same buffer. Only node_nb entries go back; the rounded tail keeps its 0xFF fill.
  CUDA_FATAL_CHECK(cudaMemcpy(a->label, local_A, std::size_t(a->node_nb) * 4, cudaMemcpyHostToDevice),
                   "cudaMemcpy[cuda_A]");
  std::free(poly_ind);
  std::free(local_A);
  return true;
}

// (Re)allocates a kept buffer of `want` entries when its size changed or it
// is missing; answers it.
std::uint32_t* Kept_Buffer(cuda_vars::Var<std::uint32_t*>& v, std::uint64_t* capacity, std::uint64_t want,
                           const char* free_label, const char* alloc_label) {
  auto** slot = v.Get();
  if (slot == nullptr) return nullptr;
  // Any change of size reallocates, a smaller one too, and the old contents are not carried over.
  // At an unchanged size the old contents stay, so a caller that needs a blank buffer must clear
  // it.
  if (*slot == nullptr || *capacity != want) {
    Stage_Free(slot, free_label);
    *capacity = 0;
    *slot = Shell_Alloc<std::uint32_t>(want, alloc_label);
    *capacity = want;
  }
  return *slot;
}

}  // namespace

// One instance shared by the search, the colouring and the deletion. The colouring compares polys
// with the current triangle count, and the deletion compares wrk_capacity with the work volume's
// voxel count, to detect results that belong to other data.
Cleanup_Kept& Cleanup_State() {
  static Cleanup_Kept kept;
  return kept;
}

// Copies the host selection list to a new device buffer that the caller must free. A missing list
// counts as 0 entries whatever the stored count says, and then nothing is copied.
std::uint32_t* Cleanup_Selection(std::uint32_t* count) {
  auto** list = cuda_vars::cleanup_sel_list.Get();
  *count = list != nullptr && *list != nullptr ? Count(cuda_vars::cleanup_sel_nb) : 0;
  std::uint32_t* device = Shell_Alloc<std::uint32_t>(*count, "cudaMalloc[cuda_selection_id]");
  if (*count != 0)
    CUDA_FATAL_CHECK(cudaMemcpy(device, *list, std::size_t(*count) * 4, cudaMemcpyHostToDevice),
                     "cudaMemcpy[cuda_selection_id]");
  return device;
}

int Cuda_Update_Cleanup_Wrk() {
  Access_Cuda_Hold gpu_hold(kWrkName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint32_t polys = Count(cuda_vars::poly_nb);
  const std::uint16_t* res = vol.wrk.res;
  const auto* srf_poly = cuda_vars::cleanup_srf_poly.Value();
  if (polys == 0 || res == nullptr || srf_poly == nullptr) return 0;
  Cuda_Step_Timer timer;
  Cleanup_Kept& kept = Cleanup_State();
  // Widened before multiplying: 2048 x 2048 x 2048 voxels already exceed 32 bits.
  const std::uint64_t voxels = std::uint64_t(res[0]) * res[1] * res[2];
  std::uint32_t* srf_wrk =
      Kept_Buffer(cuda_vars::cleanup_srf_work, &kept.wrk_capacity, voxels, "cudaFree[Cleanup_Srf_Wrk]", "cudaMalloc[Cleanup_Srf_Wrk]");
  const auto* poly_ind = cuda_vars::poly_ind.Value();
  const auto* node_pos = cuda_vars::node_pos.Value();
  if (srf_wrk != nullptr) {
    // Surface numbers start at 1, so 0 means no surface. The clearing comes before the next test,
    // so a map that cannot be filled ends up blank instead of keeping old numbers.
    CUDA_FATAL_CHECK(cudaMemset(srf_wrk, 0, voxels * 4), "cudaMemset[Cleanup_Srf_Wrk]");
    // Only the first kept.polys triangles have a number. After a search that did not finish,
    // kept.polys is 0 and the kernel is not run.
    if (poly_ind != nullptr && node_pos != nullptr && polys <= kept.polys) {
      Cleanup_Args a{};
      a.count = polys;
      a.node_nb = Count(cuda_vars::node_nb);
      a.poly_ind = poly_ind;
      a.node_pos = node_pos;
      a.srf_poly = const_cast<std::uint32_t*>(srf_poly);
      a.srf_wrk = srf_wrk;
      a.rx = res[0], a.ry = res[1], a.rz = res[2];
      Stage_Sliced(&exp_wrk, Clean_Wrk_Srf_1_Launch, &a, "cudaDeviceSynchronize[Clean_Wrk_Srf_1]",
                   "Cuda_Update_Cleanup_Set (Clean_Wrk_Srf_1)", a.count);
    }
  }
  gpu_hold.Release();
  (void)timer.Total(kWrkName);
  return 1;
}

float Cuda_Update_Cleanup_Set(Dispatch_Word* /*word*/) {
  Access_Cuda_Hold gpu_hold(kName);
  const std::uint32_t polys = Count(cuda_vars::poly_nb);
  if (polys == 0) return 0.0f;
  Cleanup_Args a{};
  a.count = polys;
  a.node_nb = Count(cuda_vars::node_nb);
  a.poly_ind = cuda_vars::poly_ind.Value();
  auto* srf_nb = cuda_vars::cleanup_srf_nb.Get();
  // Up to here nothing has been changed, so an early return leaves the previous numbering in
  // place.
  if (a.poly_ind == nullptr || a.node_nb == 0 || srf_nb == nullptr) return 0.0f;
  Cuda_Step_Timer timer;
  *srf_nb = 0;
  Cleanup_Kept& kept = Cleanup_State();
  // From here until the last kernel has run, the numbering counts as invalid for its readers.
  kept.polys = 0;
  const std::uint32_t nodes_rounded = Shell_Round32(a.node_nb);
  a.label = Shell_Alloc<std::uint32_t>(nodes_rounded, "cudaMalloc[cuda_A]");
  CUDA_FATAL_CHECK(cudaMemset(a.label, 0xFF, std::size_t(nodes_rounded) * 4), "cudaMemset[cuda_A]");
  a.rank = Shell_Alloc<std::uint32_t>(nodes_rounded, "cudaMalloc[cuda_B]");
  CUDA_FATAL_CHECK(cudaMemset(a.rank, 0, std::size_t(nodes_rounded) * 4), "cudaMemset[cuda_B]");
  Stage_Sliced(&exp_step1, Clean_Step_1_Launch, &a, "cudaDeviceSynchronize[Clean_Step_1]",
               "Cuda_Update_Cleanup_Set (Clean_Step_1)", a.count);
  timer.Step("Cuda_Update_Cleanup_Set (Clean_Step_1)");
  bool done = Host_Labels(&a, polys);
  gpu_hold.Pause("Cuda_Update_Cleanup_Set (Clean_Step_3)");
  timer.Step("Cuda_Update_Cleanup_Set (Clean_Step_3)");
  if (done) {
    // This kernel runs per node, while a.count must stay the triangle count for Clean_Step_6. The
    // copy shares the same device buffers.
    Cleanup_Args by_node = a;
    by_node.count = a.node_nb;
    Stage_Sliced(&exp_step4, Clean_Step_4_Launch, &by_node, "cudaDeviceSynchronize[Clean_Step_4]",
                 "Cuda_Update_Cleanup_Set (Clean_Step_4)", by_node.count);
    std::uint32_t surfaces = 0;
    // The scan works on rank in place, and its total becomes the surface count.
    done = Cuda_Scan_Checked(a.rank, a.node_nb, &surfaces) != 0;
    gpu_hold.Pause("Cuda_Update_Cleanup_Set (Cuda_Scan)");
    if (done) {
      *srf_nb = surfaces;
      Error_Fct(hwnd, Level_Trace, "We located %d surfaces", static_cast<int>(surfaces));
      const std::uint32_t b = Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block;
      // Rounded up to whole thread blocks: 1000 triangles with blocks of 64 give 16 blocks, or
      // 1024 entries. Small changes in the triangle count therefore often reuse the buffer.
      a.srf_poly = Kept_Buffer(cuda_vars::cleanup_srf_poly, &kept.poly_capacity, std::uint64_t(b) * ((polys + b - 1) / b),
                               "cudaFree[Cleanup_Srf_Poly]", "cudaMalloc[Cleanup_Srf_Poly]");
      if (a.srf_poly != nullptr) {
        Stage_Sliced(&exp_step6, Clean_Step_6_Launch, &a, "cudaDeviceSynchronize[Clean_Step_6]",
                     "Cuda_Update_Cleanup_Set (Clean_Step_6)", a.count);
        // Set last, so the numbers are accepted only once they have been written for this many
        // triangles.
        kept.polys = polys;
      }
    }
  }
  Stage_Free(&a.label, "cudaFree[cuda_A]");
  Stage_Free(&a.rank, "cudaFree[cuda_B]");
  // Cuda_Update_Cleanup_Wrk takes its own hold, so this one is given up first.
  gpu_hold.Release();
  if (done) (void)Cuda_Update_Cleanup_Wrk();
  return timer.Total(kName);
}

int Cuda_Free_Cleanup() {
  Cleanup_Kept& kept = Cleanup_State();
  Stage_Free(cuda_vars::cleanup_srf_work.Get(), "cudaFree[Cleanup_Srf_Wrk]");
  Stage_Free(cuda_vars::cleanup_srf_poly.Get(), "cudaFree[Cleanup_Srf_Poly]");
  // Reset together with the buffers, so that no recorded size or triangle count outlives them.
  kept = Cleanup_Kept{};
  if (auto* n = cuda_vars::cleanup_srf_nb.Get()) *n = 0;
  if (auto** list = cuda_vars::cleanup_sel_list.Get()) {
    // The list is host memory released with free, so whoever fills it must allocate it with
    // malloc.
    std::free(*list);
    *list = nullptr;
  }
  if (auto* n = cuda_vars::cleanup_sel_nb.Get()) *n = 0;
  return 1;
}
