// The hole-filling stage: the hole bit of every label byte of the GPU volume
// is cleared and, with hole filling on, set again on the voxels that a
// closing adds to bridge narrow gaps and on every background region that
// reaches no face of the volume. Merging runs until it converges, however
// many passes a winding region needs, and air open at any face is outside,
// so a body cropped against two faces keeps its surroundings empty.
#include <cstdint>
#include <cstdlib>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/holes_launch.h"
#include "gpu/access/scan.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_holes_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_Holes";

Model_Variable v_mode(var_names::HOLES_MODE);
Model_Variable v_radius(var_names::HOLES_RADIUS);

// Chunk exponents of the launch sites; the four merge kernels share one.
signed char exp_clear = 18, exp_dilat = 18, exp_eros = 18, exp_step1 = 18, exp_step2 = 18, exp_step45 = 18;

// The closing of radius r: r dilations, then r erosions that take back only
// what the dilations added.
void Closing(Access_Cuda_Hold& gpu_hold, Holes_Args* a, unsigned r, Cuda_Step_Timer* timer) {
  const std::size_t n = a->count;
  std::uint8_t* mom_work = Shell_Alloc<std::uint8_t>(n, "cudaMalloc[mom_work]");
  CUDA_FATAL_CHECK(cudaMemcpy(mom_work, a->tag, n, cudaMemcpyDeviceToDevice), "cudaMemcpy[mom_work]");
  gpu_hold.Pause("Cuda_Update_Holes (mem1)");
  timer->Step("Cuda_Update_Holes (mem1)");
  a->src = a->tag;
  a->dst = mom_work;
  for (unsigned k = 0; k < r; ++k) {
    Stage_Sliced(&exp_dilat, Dilatation_Launch, a, "cudaDeviceSynchronize[Dilatation]", "Cuda_Update_Holes (dilat)",
                 a->count);
    CUDA_FATAL_CHECK(cudaMemcpy(a->tag, mom_work, n, cudaMemcpyDeviceToDevice), "cudaMemcpy[Cuda_Car_TAG]");
  }
  timer->Step("Cuda_Update_Holes (dilat)");
  for (unsigned k = 0; k < r; ++k) {
    Stage_Sliced(&exp_eros, Erosion_Geodesique_Launch, a, "cudaDeviceSynchronize[Erosion_Geodesique]",
                 "Cuda_Update_Holes (eros)", a->count);
    CUDA_FATAL_CHECK(cudaMemcpy(a->tag, mom_work, n, cudaMemcpyDeviceToDevice), "cudaMemcpy[Cuda_Car_TAG]");
  }
  timer->Step("Cuda_Update_Holes (eros)");
  Stage_Free(&mom_work, "cudaFree[mom_work]");
  a->src = nullptr;
  a->dst = nullptr;
}

// Every entry pointing to the end of its chain. Entries are never above
// their label, so one ascending sweep completes every chain.
void Compress(std::uint32_t* table, std::uint32_t labels) {
  for (std::uint32_t l = 0; l < labels; ++l)
    if (table[l] != l) table[l] = table[table[l]];
}

// Region labels, merged to convergence, and the hole bit on the regions
// that are not the outside. False after a host memory failure (reported).
bool Fill(Access_Cuda_Hold& gpu_hold, Holes_Args* a, std::uint32_t rows, Cuda_Step_Timer* timer) {
  const std::size_t n = a->count;
  a->region = Shell_Alloc<std::uint32_t>(n, "cudaMalloc[cuda_holes_buf]");
  CUDA_FATAL_CHECK(cudaMemset(a->region, 0, n * 4), "cudaMemset[cuda_holes_buf]");
  a->row_first = Shell_Alloc<std::uint32_t>(rows, "cudaMalloc[row_first]");
  a->change = Shell_Alloc<std::uint32_t>(1, "cudaMalloc[change]");
  gpu_hold.Pause("Cuda_Update_Holes (mem2)");
  timer->Step("Cuda_Update_Holes (mem2)");

  Holes_Args by_row = *a;
  by_row.count = rows;
  Stage_Sliced(&exp_step1, Holes_Runs_Launch, &by_row, "cudaDeviceSynchronize[Holes_Runs]", "Cuda_Update_Holes (step1)",
               rows);
  std::uint32_t enclosed = 0;
  std::uint32_t* local_A = nullptr;
  bool done = Cuda_Scan_Checked(a->row_first, rows, &enclosed) != 0;
  const std::uint32_t labels = enclosed + 2;
  if (done) {
    Stage_Sliced(&exp_step1, Holes_Step_1_Launch, &by_row, "cudaDeviceSynchronize[Holes_Step_1]",
                 "Cuda_Update_Holes (step1)", rows);
    timer->Step("Cuda_Update_Holes (step1)");
    local_A = static_cast<std::uint32_t*>(std::malloc(std::size_t(labels) * 4));
    if (local_A == nullptr) {
      MEMORY_ERROR_MALLOC("local_A", labels, 4);
      done = false;
    }
  }
  if (done) {
    for (std::uint32_t l = 0; l < labels; ++l) local_A[l] = l;
    a->table = Shell_Alloc<std::uint32_t>(labels, "cudaMalloc[cuda_A]");
    CUDA_FATAL_CHECK(cudaMemcpy(a->table, local_A, std::size_t(labels) * 4, cudaMemcpyHostToDevice),
                     "cudaMemcpy[cuda_A]");
    gpu_hold.Pause("Cuda_Update_Holes (mem3)");
    timer->Step("Cuda_Update_Holes (mem3)");
    unsigned passes = 0;
    for (;;) {
      ++passes;
      std::uint32_t change = 0;
      CUDA_FATAL_CHECK(cudaMemset(a->change, 0, 4), "cudaMemset[change]");
      Stage_Sliced(&exp_step2, Holes_Step_2_Launch, a, "cudaDeviceSynchronize[Holes_Step_2]",
                   "Cuda_Update_Holes (step2)", a->count);
      CUDA_FATAL_CHECK(cudaMemcpy(&change, a->change, 4, cudaMemcpyDeviceToHost), "cudaMemcpy[change]");
      timer->Step("Cuda_Update_Holes (step2)");
      CUDA_FATAL_CHECK(cudaMemcpy(local_A, a->table, std::size_t(labels) * 4, cudaMemcpyDeviceToHost),
                       "cudaMemcpy[local_A]");
      Compress(local_A, labels);
      CUDA_FATAL_CHECK(cudaMemcpy(a->table, local_A, std::size_t(labels) * 4, cudaMemcpyHostToDevice),
                       "cudaMemcpy[cuda_A]");
      gpu_hold.Pause("Cuda_Update_Holes (step3)");
      timer->Step("Cuda_Update_Holes (step3)");
      if (change == 0) break;
      Stage_Sliced(&exp_step45, Holes_Step_4_Launch, a, "cudaDeviceSynchronize[Holes_Step_4]",
                   "Cuda_Update_Holes (step4)", a->count);
      timer->Step("Cuda_Update_Holes (step4)");
    }
    Error_Fct(hwnd, Level_Trace_1, "%s: %u regions, %u merging passes", kName, labels - 2, passes);
    Stage_Sliced(&exp_step45, Holes_Step_5_Launch, a, "cudaDeviceSynchronize[Holes_Step_5]",
                 "Cuda_Update_Holes (step5)", a->count);
    timer->Step("Cuda_Update_Holes (step5)");
  }
  std::free(local_A);
  Stage_Free(&a->region, "cudaFree[cuda_holes_buf]");
  Stage_Free(&a->table, "cudaFree[cuda_A]");
  Stage_Free(&a->row_first, "cudaFree[row_first]");
  Stage_Free(&a->change, "cudaFree[change]");
  return done;
}

}  // namespace

float Cuda_Update_Holes(Dispatch_Word* word) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  std::uint8_t* tag = vol.car.Tag();
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || tag == nullptr) return 0.0f;
  int count = 0;
  if (!Stage_Launch_Count(std::uint64_t(res[0]) * res[1] * res[2], kName, &count)) return 0.0f;
  Cuda_Step_Timer timer;
  Holes_Args a{};
  a.count = static_cast<std::uint32_t>(count);
  a.rx = res[0], a.ry = res[1], a.rz = res[2];
  a.tag = tag;
  Stage_Sliced(&exp_clear, Holes_Clear_Launch, &a, "cudaDeviceSynchronize[Holes_Clear]", "Cuda_Update_Holes (clear)",
               a.count);
  timer.Step("Cuda_Update_Holes (clear)");
  const auto* mode = v_mode.As<std::uint8_t>();
  if (mode != nullptr && *mode != 0) {
    // Filling may reach anywhere: every later stage works on the whole volume.
    *word = (*word | CUDA_UPDATE_FULL) & ~CUDA_UPDATE_REGION;
    const auto* radius = v_radius.As<std::uint8_t>();
    if (radius != nullptr && *radius != 0) Closing(gpu_hold, &a, *radius, &timer);
    (void)Fill(gpu_hold, &a, std::uint32_t(res[1]) * res[2], &timer);
  }
  // The clear alone rewrote every label's hole bit (the marks of an earlier
  // run, which the saved set holds, go with it): unsaved, host copy due.
  if (std::uint32_t* flag = vol.flag) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, flag);
  gpu_hold.Release();
  return timer.Total(kName);
}
