// The polygon colour stage: one code per surface triangle from the edit
// states of its cube's corners.
#include <algorithm>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/color_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

constexpr const char* kName = "Cuda_Update_Preview";

signed char exponent = 18;

// What the launches write into, noted under the lock; every chunk checks it
// again after the lock was given up, since a surface build meanwhile may
// have replaced or resized the buffers.
struct Color_Run {
  Color_Args args{};
  bool boxed = false;
  bool stopped = false;
};

bool Same_Surface(const Color_Args& a) {
  const std::uint32_t* polys = cuda_vars::poly_nb.Get();
  const std::uint16_t* res = cuda_vars::wrk_res.Value();
  return polys != nullptr && *polys == a.polys && cuda_vars::poly_col.Value() == a.col &&
         cuda_vars::shell_vox.Value() == a.vox && cuda_vars::wrk_tag.Value() == a.tag && res != nullptr &&
         res[0] == a.rx && res[1] == a.ry && res[2] == a.rz &&
         (a.poly_cube == nullptr || (Shell_Kept().valid && Shell_Kept().poly_cube == a.poly_cube));
}

cudaError_t Launch_Checked(void* context, int first_block, int blocks, int threads, int count) {
  auto* run = static_cast<Color_Run*>(context);
  if (run->stopped || !Same_Surface(run->args)) {
    run->stopped = true;
    return cudaSuccess;
  }
  if (run->boxed) return Color_Set_Box_Launch(&run->args, first_block, blocks, threads, count);
  return run->args.poly_cube != nullptr ? Color_Set_Polys_Launch(&run->args, first_block, blocks, threads, count)
                                        : Color_Set_Launch(&run->args, first_block, blocks, threads, count);
}

}  // namespace

float Cuda_Update_Preview(Dispatch_Word* word) {
  // The surface of this run updated in a box: only that box's codes can
  // have changed (the labels changed there, and the update keeps the codes
  // of the triangles it moves).
  int lo[3], hi[3];
  const bool boxed = word != nullptr && (*word & CUDA_UPDATE_REGION) && (*word & CUDA_UPDATE_SHELL) &&
                     Cuda_Shell_Updated_Box(lo, hi);
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  const std::uint32_t* polys = cuda_vars::poly_nb.Get();
  if (res == nullptr || res[0] < 2 || res[1] < 2 || res[2] < 2 || polys == nullptr || *polys == 0) return 0.0f;
  Cuda_Step_Timer timer;
  Color_Run run;
  run.args.rx = res[0], run.args.ry = res[1], run.args.rz = res[2];
  run.args.cubes = std::uint32_t(res[0] - 1) * std::uint32_t(res[1] - 1) * (res[2] - 1u);
  run.args.polys = *polys;
  run.args.tag = vol.wrk.Tag();
  run.args.vox = cuda_vars::shell_vox.Value();
  run.args.col = cuda_vars::poly_col.Value();
  // Each triangle's cube, where the surface stage keeps it for these lists:
  // then one thread per triangle, else one per cube.
  const Shell_Buffers& kept = Shell_Kept();
  const std::uint32_t* ind = cuda_vars::poly_ind.Value();
  if (kept.valid && kept.poly_cube != nullptr && ind != nullptr && kept.poly_buf == ind &&
      kept.col_buf == run.args.col && kept.poly_cap >= run.args.polys && kept.cubes == run.args.cubes)
    run.args.poly_cube = kept.poly_cube;
  std::uint64_t box_cubes = 1;
  for (int a = 0; a < 3 && boxed; ++a) {
    const int last = std::min(hi[a], int(res[a]) - 2);
    run.args.box_start[a] = std::uint32_t(std::max(lo[a], 0));
    run.args.box_size[a] = last >= lo[a] ? std::uint32_t(last - int(run.args.box_start[a]) + 1) : 0;
    box_cubes *= run.args.box_size[a];
  }
  run.boxed = boxed;
  if (boxed && box_cubes == 0) {
    gpu_hold.Release();
    return timer.Total(kName);
  }
  if (run.args.tag != nullptr && run.args.vox != nullptr && run.args.col != nullptr) {
    const Chunked_Step step{&exponent,   Launch_Checked, &run, "cudaDeviceSynchronize[Preview_Set]",
                            "Cuda_Update_Preview (set)", __FILE__, __LINE__, nullptr, nullptr};
    const std::uint32_t items = boxed ? std::uint32_t(box_cubes)
                                : run.args.poly_cube != nullptr ? run.args.polys : run.args.cubes;
    (void)Cuda_Launch_Sliced(step, static_cast<int>(items));
    timer.Step("Cuda_Update_Preview (set)");
  }
  if (std::uint32_t* flag = vol.flag) Shared_Set_Bits(flag, CUDA_FLAG_VBO_COLOR);
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Cleanup_Preview() {
  Access_Cuda_Hold gpu_hold("Cuda_Cleanup_Preview");
  const std::uint32_t* polys = cuda_vars::poly_nb.Get();
  std::uint8_t* col = cuda_vars::poly_col.Value();
  if (polys != nullptr && *polys != 0 && col != nullptr)
    CUDA_FATAL_CHECK(cudaMemset(col, 0, *polys), "cudaMemset[Cuda_Poly_Col]");
  return 1;
}
