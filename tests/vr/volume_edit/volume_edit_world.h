// The volume brush's world on the CPU device: the headset brush's small
// GPU volume (n³, its work volume (n + 2)³ with the outer layer labelled
// 0x40, work voxel X over [X - 1, X) in volume coordinates) with a voxel
// list over its work voxels, the preview and label colours and the voxel
// stage's rejection word. The step's state is reset for each world.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"
#include "vr/modes/volume/kernels/cuda_volume_edit.h"

namespace voledit {

inline constexpr std::uint32_t Preview_Colour = 0x0000FF;
inline constexpr std::uint32_t Label_Colour = 0x00FF00;
inline constexpr std::uint32_t Opacity = 0x7F000000;

struct Edit_World {
  explicit Edit_World(int n = 16, std::uint8_t label = 0, float grey = 100.0f) : step(n, label, grey) {
    Cuda_Volume_Edit_Timing(nullptr, nullptr);
    Cuda_Volume_Edit_Exponents() = Volume_Edit_Exponents{};
    Cuda_Volume_Flag_Count_Set(0);
    diffuse.assign(256, 0x11223344);
    diffuse[1] = Label_Colour;
    diffuse_pt = diffuse.data();
    auto& v = step.w.vars;
    v.Add("$CUDA_VOXEL_NB", &voxel_nb);
    v.Add("$CUDA_VOXEL_ID", &voxel_id);
    v.Add("$CUDA_VOXEL_FLAG", &voxel_flag);
    v.Add("$CUDA_VOXEL_COL", &voxel_col);
    v.Add("$CUDA_PREVIEW_COLOR", &preview_color);
    v.Add("$TAG_CUR", &tag_cur);
    v.Add("$TAG_DIFFUSE", &diffuse_pt);
    v.Add("$VOXEL_REJECT", &reject);
    // Every inside work voxel listed, flag 0, the label's colour.
    std::vector<std::uint32_t> ids;
    for (int z = 1; z <= n; ++z)
      for (int y = 1; y <= n; ++y)
        for (int x = 1; x <= n; ++x) ids.push_back(std::uint32_t(step.Wrk(x, y, z)));
    List(ids, std::vector<std::uint8_t>(ids.size(), 0), Opacity | Label_Colour);
  }
  ~Edit_World() {
    for (void* p : {static_cast<void*>(voxel_id), static_cast<void*>(voxel_flag), static_cast<void*>(voxel_col)})
      if (p != nullptr) (void)cudaFree(p);
    Cuda_Volume_Edit_Timing(nullptr, nullptr);
  }
  Edit_World(const Edit_World&) = delete;
  Edit_World& operator=(const Edit_World&) = delete;

  void List(const std::vector<std::uint32_t>& ids, const std::vector<std::uint8_t>& flags, std::uint32_t colour) {
    voxel_nb = std::uint32_t(ids.size());
    gputest::Gpu_World::Device_Array(&voxel_id, ids);
    gputest::Gpu_World::Device_Array(&voxel_flag, flags);
    gputest::Gpu_World::Device_Array(&voxel_col, std::vector<std::uint32_t>(ids.size(), colour));
  }
  std::vector<std::uint32_t> Colours() const { return gputest::Gpu_World::Device_Read(voxel_col, voxel_nb); }
  // The list entry of GPU voxel (x, y, z) (work voxel + 1 on each axis).
  std::size_t Entry(int x, int y, int z) const { return (std::size_t(z) * step.side + y) * step.side + x; }

  vrsculpt::Step_World step;
  std::uint32_t voxel_nb = 0;
  std::uint32_t* voxel_id = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  std::uint32_t* voxel_col = nullptr;
  std::uint32_t preview_color = Preview_Colour;
  std::uint16_t tag_cur = 1;
  std::vector<std::uint32_t> diffuse;
  std::uint32_t* diffuse_pt = nullptr;
  std::uint8_t reject = 0;
};

// A sphere of radius r on the middle of GPU voxel (x, y, z).
inline Matrix_4x4 On_Voxel(float r, int x, int y, int z) {
  return vrsculpt::Sphere_Tool(r, float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f);
}

}  // namespace voledit
