// The work world plus what the voxel rendering stages read: gradients, the
// voxel list variables, the VR volume mode's options and clip planes, the
// view, and stand-ins for the colour and light map stages that record their
// calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/work_world.h"

namespace pipetest {

// Publishes its own fields as the named variables the voxel stages read and write, so a test sets
// a field, runs a stage and reads the result back from the same object. The constructor saves the
// Shading and Light entries and puts recorders in their place, so a list rebuild runs neither real
// stage; a test wanting real colours puts saved_shading back. Gradients and planes are loaded
// before the run, and the list readers are used after it.
class Voxel_World : public Work_World {
 public:
  Voxel_World() {
    auto& v = w.vars;
    v.Add("$CUDA_VIEW", view);
    v.Add("$CUDA_GRD_AMP", &amp);
    v.Add("$CUDA_GRD_DIR", &dir);
    v.Add("$CUDA_VOXEL_NB", &voxel_nb);
    v.Add("$CUDA_VOXEL_ID", &voxel_id);
    v.Add("$CUDA_VOXEL_COL", &voxel_col);
    v.Add("$CUDA_VOXEL_FLAG", &voxel_flag);
    v.Add("$CUDA_CLIP_DIR", &clip_dir_pt);
    v.Add("$VOXEL_REJECT", &reject);
    v.Add("$VOXEL_CLIP_FLAG", &clip_flag);
    v.Add("$VOXEL_CLIP_VAL", &planes_pt);
    v.Add("$VOXEL_GLI_FLAG", &gli_flag);
    v.Add("$VOXEL_GLI_VAL", &gli_val);
    v.Add("$VOXEL_GRD_FLAG", &grd_flag);
    v.Add("$VOXEL_GRD_VAL", &grd_val);
    v.Add("$VOXEL_BCK_FLAG", &bck_flag);
    v.Add("$VOXEL_BCK_VAL", &bck_val);
    v.Add("$VOXEL_VIEW_GLI", &view_gli);
    v.Add("$VOXEL_VIEW_GRD", &view_grd);
    v.Add("$VOXEL_SLOPE", &slope);
    v.Add("$VOXEL_OPACITY", &opacity);
    // The stage reaches each plane record through this pointer table, so Plane can rewrite a
    // record later without registering anything again.
    for (int k = 0; k < 5; ++k) planes[k] = records[k];
    saved_shading = Cuda_Stage_Get(Cuda_Stage::Shading);
    saved_light = Cuda_Stage_Get(Cuda_Stage::Light);
    calls.clear();
    (void)Cuda_Stage_Set(Cuda_Stage::Shading, {"Cuda_Update_Volume_Color", Record_Shading, nullptr, nullptr});
    (void)Cuda_Stage_Set(Cuda_Stage::Light, {"Cuda_Update_Light", Record_Light, nullptr, nullptr});
  }
  // Reinstates the saved entries for the next test, then frees what the stages hold. The base's
  // world still exists here, since a derived destructor's body runs first.
  ~Voxel_World() {
    (void)Cuda_Stage_Set(Cuda_Stage::Shading, saved_shading);
    (void)Cuda_Stage_Set(Cuda_Stage::Light, saved_light);
    (void)Cuda_Stage_Get(Cuda_Stage::Volume).free();
    if (saved_light.free != nullptr) (void)saved_light.free();
    (void)Cuda_Stage_Get(Cuda_Stage::Gradient).free();
    for (void* p : {static_cast<void*>(amp), static_cast<void*>(dir)})
      if (p != nullptr) (void)cudaFree(p);
  }
  // The variable table holds addresses of this object's fields; a copy's fields would not be the
  // registered ones.
  Voxel_World(const Voxel_World&) = delete;
  Voxel_World& operator=(const Voxel_World&) = delete;

  // Plane k of the clip table: a x + b y + c z + d in work voxels.
  void Plane(int k, float a, float b, float c, float d) {
    const float p[4] = {a, b, c, d};
    // The four floats fill bytes 16 to 31 of the 32-byte record.
    std::memcpy(records[k] + 16, p, sizeof p);
  }
  // One amplitude but three direction components per voxel: 216 voxels take 648 entries in d.
  void Gradients(const std::vector<std::uint16_t>& a, const std::vector<std::int16_t>& d) {
    gputest::Gpu_World::Device_Array(&amp, a);
    gputest::Gpu_World::Device_Array(&dir, d);
  }
  std::vector<std::uint32_t> Ids() const { return gputest::Gpu_World::Device_Read(voxel_id, voxel_nb); }
  std::vector<std::uint8_t> List_Flags() const { return gputest::Gpu_World::Device_Read(voxel_flag, voxel_nb); }
  std::vector<std::uint32_t> Colours() const { return gputest::Gpu_World::Device_Read(voxel_col, voxel_nb); }

  static float Record_Shading(Dispatch_Word*) {
    calls.push_back('S');
    return 0.0f;
  }
  static float Record_Light(Dispatch_Word*) {
    calls.push_back('L');
    return 0.0f;
  }
  // Static because the stage entries are plain function pointers with no object to record into.
  static inline std::vector<char> calls;

  float view[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  std::uint16_t* amp = nullptr;
  std::int16_t* dir = nullptr;
  std::uint32_t voxel_nb = 0;
  std::uint32_t* voxel_id = nullptr;
  std::uint32_t* voxel_col = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  Point_3D clip_dir[5];
  Point_3D* clip_dir_pt = clip_dir;
  std::uint8_t reject = 0;
  std::uint8_t clip_flag = 0;
  std::uint8_t records[5][32] = {};
  std::uint8_t* planes[5] = {};
  std::uint8_t** planes_pt = planes;
  std::uint8_t gli_flag = 0, grd_flag = 0, bck_flag = 0, view_gli = 0, view_grd = 1;
  // With opacity 0.5 an amplitude counts 5 * 0.5 = 2.5 times: 20 gives 50, and 120 gives 300, held
  // at 255.
  float gli_val = 10.0f, grd_val = 10.0f, bck_val = 0.0f, slope = 0.5f, opacity = 0.5f;
  Cuda_Stage_Entry saved_shading{}, saved_light{};
};

}  // namespace pipetest
