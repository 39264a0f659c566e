// The volume brush's preview colours on the host: the reset of the voxel
// list's colours to the current label's and the preview over them. Both
// give the GPU lock up during their loops, and stop at the first slice
// that finds the list rebuilt or being rebuilt; the preview then writes
// nothing to the live colours.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/cuda_fatal.h"
#include "plugin_api/names/system_label_names.h"
#include "vr/modes/volume/kernels/cuda_volume_edit.h"
#include "vr/modes/volume/kernels/cuda_volume_world.h"

namespace {

using volume_edit::World;

constexpr std::uint32_t kColourBytes = 0x00FFFFFFu;

Model_Variable v_col_tag_cur(var_names::TAG_CUR);
Model_Variable v_col_tag_diffuse(var_names::TAG_DIFFUSE);

std::uint32_t Label_Colour() {
  std::uint32_t** table = v_col_tag_diffuse.As<std::uint32_t*>();
  const std::uint16_t* cur = v_col_tag_cur.As<std::uint16_t>();
  if (table == nullptr || *table == nullptr || cur == nullptr || *cur > 255) return kColourBytes;
  return (*table)[*cur] & kColourBytes;
}

std::uint32_t Brush_Colour() {
  const std::uint32_t* c = cuda_vars::preview_color.Get();
  return c != nullptr ? Shared_Load(c) & kColourBytes : kColourBytes;
}

// Each slice of a colour loop needs the list it began with; the preview
// also reads the work labels, so it needs a work volume.
bool List_Holds(const World& now, const World& start) { return volume_edit::Same_List(now, start); }

bool List_And_Grid_Hold(const World& now, const World& start) {
  return volume_edit::Same_List(now, start) && now.ok && now.wrk_tag == start.wrk_tag && now.wrk_n == start.wrk_n;
}

void Free_Copy(std::uint32_t* copy) {
  if (copy != nullptr) CUDA_FATAL_CHECK(cudaFree(copy), "cudaFree[cuda_vox_col]");
}

}  // namespace

std::uint32_t Cuda_Volume_Color_Reset(std::uint32_t** copy) {
  if (copy != nullptr) *copy = nullptr;
  volume_edit::Step step("Cuda_Volume_Color_Reset");
  const World start = volume_edit::Read(step.hold);
  const std::uint32_t n = start.vox_n;
  if (n == 0 || n > 0x7FFFFFFFu || start.voxel_col == nullptr || start.voxel_flag == nullptr ||
      volume_edit::Has(start.flag, CUDA_FLAG_NEW_VOXELS.bits))
    return 0;
  std::uint32_t* scratch = nullptr;
  if (copy != nullptr) {
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&scratch), std::size_t(n) * 4u), "cudaMalloc[cuda_vox_col]");
    CUDA_FATAL_CHECK(cudaMemcpy(scratch, start.voxel_col, std::size_t(n) * 4u, cudaMemcpyDeviceToDevice),
                     "cudaMemcpy[cuda_vox_col]");
  }
  step.trace.Step("Cuda_Volume_Color_Reset (mem)");
  step.Yield("Cuda_Volume_Color_Reset (mem)");
  Volume_Edit_Args a;
  a.normal = Label_Colour();
  a.color = Volume_Flag_Color();
  *a.color = 0;
  // In place the loop writes the live array, which each slice reads again.
  struct Reset_Target {
    static cudaError_t Live(void* context, int first, int blocks, int threads, int count) {
      auto* args = static_cast<Volume_Edit_Args*>(context);
      args->colours = const_cast<std::uint32_t*>(args->live);
      return Vol_Color_Reset_Launch(context, first, blocks, threads, count);
    }
  };
  a.colours = scratch;
  volume_edit::Guarded loop{&a, &step, &start, List_Holds,
                            scratch != nullptr ? Vol_Color_Reset_Launch : Reset_Target::Live};
  volume_edit::Run(loop, &Cuda_Volume_Edit_Exponents().col_reset, "cudaDeviceSynchronize[Preview_Voxel]",
                   "Cuda_Volume_Color_Reset (col)", __FILE__, __LINE__, int(n));
  if (loop.stopped) {
    Free_Copy(scratch);
    step.trace.End("Cuda_Volume_Color_Reset (total)");
    return 0;
  }
  if (scratch == nullptr && *a.color != 0) {
    const World now = volume_edit::Read(step.hold);
    volume_edit::Raise(now.flag, CUDA_FLAG_VBO_COLOR.bits);
  }
  if (copy != nullptr) *copy = scratch;
  step.trace.End("Cuda_Volume_Color_Reset (total)");
  return n;
}

std::uint32_t Cuda_Volume_Color_Preview(std::uint32_t count, std::uint32_t* scratch) {
  volume_edit::Step step("Cuda_Volume_Color_Preview");
  const World start = volume_edit::Read(step.hold);
  bool held = scratch != nullptr && count != 0 && start.vox_n == count && start.ok && start.voxel_id != nullptr &&
              start.voxel_flag != nullptr && start.voxel_col != nullptr &&
              !volume_edit::Has(start.flag, CUDA_FLAG_NEW_VOXELS.bits);
  if (held) {
    Volume_Edit_Args a;
    a.preview = Brush_Colour();
    a.color = Volume_Flag_Color();
    *a.color = 0;
    a.colours = scratch;
    volume_edit::Guarded loop{&a, &step, &start, List_And_Grid_Hold, Vol_Color_Preview_Launch};
    volume_edit::Run(loop, &Cuda_Volume_Edit_Exponents().col_preview, "cudaDeviceSynchronize[Preview_Voxel]",
                     "Cuda_Volume_Color_Preview (col)", __FILE__, __LINE__, int(count));
    const World now = volume_edit::Read(step.hold);
    held = !loop.stopped && List_And_Grid_Hold(now, start);
    if (held && *a.color != 0) {
      CUDA_FATAL_CHECK(cudaMemcpy(now.voxel_col, scratch, std::size_t(count) * 4u, cudaMemcpyDeviceToDevice),
                       "cudaMemset[Cuda_Vox_Col]");
      volume_edit::Raise(now.flag, CUDA_FLAG_VBO_COLOR.bits);
    }
  }
  Free_Copy(scratch);
  step.trace.End("Cuda_Volume_Color_Preview (total)");
  return held ? count : 0;
}
