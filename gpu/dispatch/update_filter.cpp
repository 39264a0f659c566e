// The filter stage: the mean grey level over a ball of radius
// `$FILTER_RADIUS` around every voxel of the GPU volume (or of the refreshed
// box widened by the radius), voxels outside the data taking no part, into
// the filtered volume Flt. Two paths: the slow one visits every voxel of
// the ball; the run path adds sums of runs along x (filter_kernels.cu).
#include "gpu/dispatch/update_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_filter_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_Filter";
// The filter mode's default, used while that mode is not loaded.
constexpr float kDefaultRadius = 6.0f;
// Free device memory the run path leaves untouched.
constexpr std::uint64_t kMemoryMargin = 10240;

Model_Variable v_radius(var_names::FILTER_RADIUS);

// What this module allocated last; a buffer that is not its own is
// replaced, since its size is unknown.
std::uint32_t allocated_count = 0;
float* allocated_flt = nullptr;

// Chunk exponents of the launch sites.
signed char exponent_mean = 9;
signed char exponent_levels = 18;
signed char exponent_pass[4] = {14, 14, 14, 14};
signed char exponent_last = 22;
// Rows of the box (blocks of up to kFilterRowThreads threads) per chunk of the row kernel.
signed char exponent_rows = 12;

// `threads` 0: Cuda_Thread_Block threads per block, one per item.
void Launch(signed char* exponent, Chunk_Launch_Fct launch, Filter_Args* args, const char* kernel,
            const char* step_name, const Chunk_Clock* clock = nullptr, int threads = 0) {
  char sync[64];
  std::snprintf(sync, sizeof sync, "cudaDeviceSynchronize[%s]", kernel);
  const Chunked_Step step{exponent, launch, args, sync, step_name, __FILE__, __LINE__, clock, nullptr, threads};
  (void)Cuda_Launch_Chunked(step, static_cast<int>(args->count));
}

// Ends a memory step: timed, then a turn for other GPU users.
void Memory_Step(Access_Cuda_Hold& gpu_hold, Cuda_Step_Timer* timer, const char* step) {
  if (timer != nullptr) timer->Step(step);
  gpu_hold.Pause(step);
}

void Free_Checked(void* p, const char* label) {
  if (p != nullptr) CUDA_FATAL_CHECK(cudaFree(p), label);
}

void Run_Slow(const Filter_Job& job, int count, Cuda_Step_Timer* timer) {
  Filter_Args a{};
  a.count = static_cast<std::uint32_t>(count);
  for (int i = 0; i < 3; ++i) a.size[i] = job.box.size[i], a.origin[i] = job.box.start[i], a.car[i] = job.res[i];
  a.gli = job.gli, a.tag = job.tag, a.flt = job.flt;
  a.radius = job.radius;
  Launch(&exponent_mean, Filter_Mean_GLI_Launch, &a, "Filter_Mean_GLI", "Cuda_Update_Filter (slow)");
  if (timer != nullptr) timer->Step("Cuda_Update_Filter (slow)");
}

// The level box: the filter box widened by the margin along y and z.
Stage_Box Level_Box(const Filter_Job& job, int margin) {
  Stage_Box l = job.box;
  for (int a = 1; a < 3; ++a) {
    const int first = std::max(0, job.box.start[a] - margin);
    const int last = std::min(job.box.start[a] + job.box.size[a] - 1 + margin, int(job.res[a]) - 1);
    l.start[a] = first;
    l.size[a] = last - first + 1;
  }
  return l;
}

// How the level box is worked through: slabs of `slab` slices of the filter
// box, each needing the level slices within the margin of it, held in a
// ring of `ring` slices, so that a slice's levels are made once and the
// buffers stay a few slices deep whatever the volume's depth.
struct Level_Plan {
  int slab = 0;
  int ring = 0;
  std::uint64_t Ring_Voxels(const Stage_Box& level) const {
    return std::uint64_t(level.size[0]) * std::uint64_t(level.size[1]) * std::uint64_t(ring);
  }
};

const char* const kPassKernels[4] = {"Filter_Compute_A", "Filter_Compute_B", "Filter_Compute_C", "Filter_Compute_D"};
const char* const kPassSteps[4] = {"Cuda_Update_Filter (A)", "Cuda_Update_Filter (B)", "Cuda_Update_Filter (C)",
                                   "Cuda_Update_Filter (D)"};

// Slices of the filter box per slab when the job leaves it open: the ring
// then holds 4 + 2 margin slices (147 MB at 512 x 512 and radius 6, where
// the whole level box of 300 slices took 2.75 GB). Slabs of 4, 8 and 16
// slices took the same processor time on the 512 x 512 x 300 series.
constexpr int kSlabSlices = 4;

Level_Plan Plan_Levels(const Filter_Job& job, const Stage_Box& level, int margin) {
  const int slab = std::clamp(job.slab > 0 ? job.slab : kSlabSlices, 1, job.box.size[2]);
  Level_Plan plan;
  plan.slab = slab;
  plan.ring = std::min(slab + 2 * margin, level.size[2]);
  return plan;
}

// Whether the level ring and a slab's count accumulator fit in free device
// memory.
bool Runs_Fit(const Filter_Job& job) {
  const int n = Filter_Reach(job.radius), margin = Filter_Margin(job.radius);
  const Stage_Box level = Level_Box(job, margin);
  const Level_Plan plan = Plan_Levels(job, level, margin);
  const std::uint64_t slab_voxels =
      std::uint64_t(job.box.size[0]) * std::uint64_t(job.box.size[1]) * std::uint64_t(plan.slab);
  std::size_t free_bytes = 0, total = 0;
  if (cudaMemGetInfo(&free_bytes, &total) != cudaSuccess) return false;
  // 64 bits: the sums and counts of every level, the count accumulator.
  const std::uint64_t need = std::uint64_t(n + 1) * plan.Ring_Voxels(level) * 5 + slab_voxels * 2;
  return free_bytes > kMemoryMargin && need < free_bytes - kMemoryMargin;
}

// The levels of level-box slices [first, end) (numbers within the level
// box) into their ring slices, in one launch per unbroken stretch of the
// ring.
void Make_Levels(const Filter_Job& job, const Stage_Box& level, const Level_Plan& plan, float* const* sums,
                 std::uint8_t* const* counts, int n, int first, int end) {
  const std::uint64_t slice_voxels = std::uint64_t(level.size[0]) * std::uint64_t(level.size[1]);
  while (first < end) {
    const int slot = first % plan.ring;
    const int slices = std::min(end - first, plan.ring - slot);
    Filter_Args a{};
    a.count = static_cast<std::uint32_t>(slice_voxels * std::uint64_t(slices));
    for (int i = 0; i < 3; ++i) a.size[i] = level.size[i], a.origin[i] = level.start[i], a.car[i] = job.res[i];
    a.size[2] = slices;
    a.origin[2] = level.start[2] + first;
    a.gli = job.gli, a.tag = job.tag;
    a.sums = sums, a.counts = counts;
    a.reach = n;
    a.level_base = slice_voxels * std::uint64_t(slot);
    Launch(&exponent_levels, Filter_Levels_Launch, &a, "Filter_Levels", "Cuda_Update_Filter (levels)");
    first += slices;
  }
}

void Run_Levels(Access_Cuda_Hold& gpu_hold, const Filter_Job& job, Cuda_Step_Timer* timer) {
  const int n = Filter_Reach(job.radius);
  const int margin = Filter_Margin(job.radius);
  const Stage_Box level = Level_Box(job, margin);
  const Level_Plan plan = Plan_Levels(job, level, margin);
  const std::uint64_t m = plan.Ring_Voxels(level);

  std::int32_t shape[kFilterReach][kFilterReach];
  Filter_Shape(job.radius, shape);
  std::int32_t* cuda_shape = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&cuda_shape), sizeof shape), "cudaMalloc[cuda_shape]");
  CUDA_FATAL_CHECK(cudaMemcpy(cuda_shape, shape, sizeof shape, cudaMemcpyHostToDevice), "cudaMemcpy[cuda_shape]");
  Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (mem1)");

  float* sums[kFilterReach] = {};
  std::uint8_t* counts[kFilterReach] = {};
  for (int d = 0; d <= n; ++d) {
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&sums[d]), m * 4), "cudaMalloc[MIP]");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&counts[d]), m), "cudaMalloc[MIP_Mask]");
  }
  Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (mem2)");
  float** cuda_mip = nullptr;
  std::uint8_t** cuda_mask = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&cuda_mip), sizeof sums), "cudaMalloc[cuda_mip]");
  CUDA_FATAL_CHECK(cudaMemcpy(cuda_mip, sums, sizeof sums, cudaMemcpyHostToDevice), "cudaMemcpy[cuda_mip]");
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&cuda_mask), sizeof counts), "cudaMalloc[cuda_mask]");
  CUDA_FATAL_CHECK(cudaMemcpy(cuda_mask, counts, sizeof counts, cudaMemcpyHostToDevice), "cudaMemcpy[cuda_mask]");
  Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (mem4)");

  // Slab by slab: the level slices within the margin of the slab that are
  // not made yet (every level of a voxel in one thread: the levels are
  // written once and the one before is never read back), then one block per
  // row of the slab adds the four quarters and takes the mean in one pass.
  Filter_Args p{};
  for (int i = 0; i < 3; ++i) {
    p.size[i] = job.box.size[i], p.origin[i] = job.box.start[i], p.car[i] = job.res[i];
    p.level_size[i] = level.size[i];
    p.inner[i] = job.box.start[i] - level.start[i];
  }
  p.level_size[2] = plan.ring;
  p.level_ring = plan.ring;
  p.gli = job.gli, p.tag = job.tag, p.flt = job.flt;
  p.sums = cuda_mip, p.counts = cuda_mask;
  p.reach = n;
  p.shape = cuda_shape;
  int made = 0;  // level slices made so far, from the level box's first
  std::uint16_t* cuda_count = nullptr;
  for (int z0 = 0; z0 < job.box.size[2]; z0 += plan.slab) {
    const int slices = std::min(plan.slab, job.box.size[2] - z0);
    const int inner = job.box.start[2] + z0 - level.start[2];
    const int need = std::min(inner + slices + margin, level.size[2]);
    Make_Levels(job, level, plan, cuda_mip, cuda_mask, n, made, need);
    made = std::max(made, need);
    if (timer != nullptr) timer->Step("Cuda_Update_Filter (levels)");
    p.size[2] = slices;
    p.origin[2] = job.box.start[2] + z0;
    p.inner[2] = inner;
    const std::uint64_t rows = std::uint64_t(job.box.size[1]) * std::uint64_t(slices);
    if (rows * kFilterRowThreads <= std::uint64_t(std::numeric_limits<int>::max())) {
      p.count = static_cast<std::uint32_t>(rows * kFilterRowThreads);
      Launch(&exponent_rows, Filter_Compute_Rows_Launch, &p, "Filter_Compute_Rows", "Cuda_Update_Filter (rows)",
             nullptr, kFilterRowThreads);
      if (timer != nullptr) timer->Step("Cuda_Update_Filter (rows)");
    } else {
      // A slab of more rows than a launch counts: the four passes with the
      // counts of the slab's voxels in device memory, then the means.
      p.count = static_cast<std::uint32_t>(rows * std::uint64_t(job.box.size[0]));
      if (cuda_count == nullptr) {
        CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&cuda_count), std::size_t(p.count) * 2),
                         "cudaMalloc[cuda_count]");
        Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (mem5)");
      }
      CUDA_FATAL_CHECK(cudaMemset(cuda_count, 0, std::size_t(p.count) * 2), "cudaMemset[cuda_count]");
      p.count_acc = cuda_count;
      for (int q = 0; q < 4; ++q) {
        p.pass = static_cast<Filter_Pass>(q);
        Launch(&exponent_pass[q], Filter_Compute_Launch, &p, kPassKernels[q], kPassSteps[q]);
        if (timer != nullptr) timer->Step(kPassSteps[q]);
      }
      Launch(&exponent_last, Filter_Compute_Last_Launch, &p, "Filter_Compute_Last", "Cuda_Update_Filter (Last)");
      if (timer != nullptr) timer->Step("Cuda_Update_Filter (Last)");
    }
  }
  Free_Checked(cuda_count, "cudaFree[cuda_count]");

  Free_Checked(cuda_shape, "cudaFree[cuda_shape]");
  Free_Checked(cuda_mip, "cudaFree[cuda_mip]");
  Free_Checked(cuda_mask, "cudaFree[cuda_mask]");
  Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (free1)");
  for (int w = 0; w <= n; ++w) {
    Free_Checked(sums[w], "cudaFree[MIP]");
    Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (free2)");
    Free_Checked(counts[w], "cudaFree[MIP_Mask]");
    Memory_Step(gpu_hold, timer, "Cuda_Update_Filter (free3)");
  }
}

}  // namespace

float Filter_Radius_Held(float radius) {
  if (!(radius > 0.0f)) return 0.0f;
  return std::min(radius, 15.49f);
}

int Filter_Reach(float radius) { return static_cast<int>(radius + 0.5f); }

int Filter_Margin(float radius) { return static_cast<int>(std::ceil(radius)); }

void Filter_Shape(float radius, std::int32_t shape[kFilterReach][kFilterReach]) {
  for (int j = 0; j < kFilterReach; ++j)
    for (int k = 0; k < kFilterReach; ++k) shape[j][k] = -1;
  const int n = std::min(Filter_Reach(radius), kFilterReach - 1);
  for (int j = 0; j <= n; ++j)
    for (int k = 0; k <= n; ++k) {
      const float q = radius * radius - (float(k * k) + float(j * j));
      if (q >= 0.25f) shape[j][k] = static_cast<std::int32_t>(std::sqrt(q));
    }
}

Filter_Path Filter_Run(Access_Cuda_Hold& gpu_hold, const Filter_Job& job, Cuda_Step_Timer* timer) {
  int count = 0;
  if (job.box.Count() == 0 || !Stage_Launch_Count(job.box.Count(), kName, &count)) return Filter_Path::Slow;
  Filter_Path path = job.path;
  if (path == Filter_Path::Automatic) {
    const bool runs = job.radius >= 1.0f && Runs_Fit(job);
    path = runs ? Filter_Path::Runs : Filter_Path::Slow;
  }
  if (path == Filter_Path::Runs) {
    Run_Levels(gpu_hold, job, timer);
  } else {
    Run_Slow(job, count, timer);
  }
  return path;
}

float Cuda_Update_Filter(Dispatch_Word* word) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  if (res == nullptr) return 0.0f;
  Error_Fct(hwnd, Level_Trace, "*** in Cuda_Update_Filter(res: %dx%dx%d)", res[0], res[1], res[2]);
  const float* gli = vol.car.Gli();
  const std::uint8_t* tag = vol.car.Tag();
  auto** flt = cuda_vars::flt_gli.Get();
  if (res[0] == 0 || res[1] == 0 || res[2] == 0 || gli == nullptr || tag == nullptr || flt == nullptr) return 0.0f;
  Cuda_Step_Timer timer;

  const std::uint64_t voxels = std::uint64_t{res[0]} * res[1] * res[2];
  int count = 0;
  if (!Stage_Launch_Count(voxels, kName, &count)) {
    gpu_hold.Release();
    return timer.Total(kName);
  }
  const bool fresh = static_cast<std::uint32_t>(count) != allocated_count || *flt != allocated_flt || *flt == nullptr;
  if (fresh) {
    allocated_count = static_cast<std::uint32_t>(count);
    Free_Checked(*flt, "cudaFree[Cuda_Flt_GLI]");
    *flt = nullptr;
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(flt), voxels * 4), "cudaMalloc[Cuda_Flt_GLI]");
    allocated_flt = *flt;
  }

  const float* asked = v_radius.As<float>();
  const float wanted = asked != nullptr ? *asked : kDefaultRadius;
  const float radius = Filter_Radius_Held(wanted);
  if (radius != wanted && !(wanted < 0.5f))
    Error_Fct(hwnd, Level_Warning, "Cuda_Update_Filter: a radius of %g is more than the filter reaches; %g is used",
              double(wanted), double(radius));

  Region_3D* refresh = vol.refresh_car;
  Filter_Job job{{res[0], res[1], res[2]}, gli, tag, *flt, Stage_Box_Whole(res), radius, Filter_Path::Automatic, 0};
  if ((*word & CUDA_UPDATE_REGION) && fresh) {
    // A new buffer holds nothing outside a box: the whole volume is
    // filtered, and the stages after this one work on all of it too.
    *word &= ~CUDA_UPDATE_REGION;
  } else if ((*word & CUDA_UPDATE_REGION) && refresh != nullptr) {
    job.box = Stage_Box_Of(*refresh, res, Filter_Margin(radius));
    if (job.box.Count() > 0) {
      refresh->x_min = float(job.box.start[0]), refresh->x_max = float(job.box.start[0] + job.box.size[0] - 1);
      refresh->y_min = float(job.box.start[1]), refresh->y_max = float(job.box.start[1] + job.box.size[1] - 1);
      refresh->z_min = float(job.box.start[2]), refresh->z_max = float(job.box.start[2] + job.box.size[2] - 1);
    }
  }
  (void)Filter_Run(gpu_hold, job, &timer);
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Free_Filter() {
  auto** flt = cuda_vars::flt_gli.Get();
  if (flt != nullptr && *flt != nullptr) {
    CUDA_FATAL_CHECK(cudaFree(*flt), "cudaFree[Cuda_Flt_GLI]");
    *flt = nullptr;
  }
  allocated_count = 0;
  allocated_flt = nullptr;
  return 1;
}
