// A small GPU volume of n³ voxels and its work volume ((n + 2)³, the outer
// layer labelled 0x40, sampling 1, ROI the whole volume) on the CPU device,
// with the brush, grey-range, threshold and surface variables the headset
// brush step reads: for its tests. Work voxel X covers [X - 1, X) in volume
// millimetres, the same as GPU voxel X - 1, so a brush centred on a GPU
// voxel's middle (g + 0.5) is centred on work voxel g + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/kernels/shell_launch.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/util_hooks.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_launch.h"
#include "vr/modes/sculpt/kernels/vr_edit.h"

namespace vrsculpt {

struct Step_World {
  // `label` fills the inside of both volumes, `grey` their grey levels.
  explicit Step_World(int n, std::uint8_t label = 0, float grey = 100.0f) : side(n), m(n + 2) {
    Cuda_Thread_Block = 64;
    Cuda_VR_Edit_Timing(nullptr, nullptr);
    Cuda_VR_Edit_Exponents() = VR_Edit_Exponents{};
    VR_Flag_Count_Set(0);
    VR_Edit_Factor = 0.0f;
    w.Use_Group();
    w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
    w.wrk_org[0] = w.wrk_org[1] = w.wrk_org[2] = -1.0f;
    w.roi_max[0] = w.roi_max[1] = w.roi_max[2] = std::uint16_t(n - 1);
    car_tag.assign(Car_Nb(), label);
    car_gli.assign(Car_Nb(), grey);
    wrk_tag.assign(Wrk_Nb(), label);
    wrk_gli.assign(Wrk_Nb(), grey);
    for (int z = 0; z < m; ++z)
      for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x)
          if (x == 0 || y == 0 || z == 0 || x == m - 1 || y == m - 1 || z == m - 1) {
            wrk_tag[Wrk(x, y, z)] = 0x40;
            wrk_gli[Wrk(x, y, z)] = 0.0f;
          }
    Upload();
    w.vars.Add("$CUDA_EDIT_MODE", &mode);
    w.vars.Add("$CUDA_EDIT_SPEED", &speed);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_EDIT_DIR", &edit_dir);
    w.vars.Add("$CUDA_PROJECT_DIR", &project_dir);
    w.vars.Add("$CUDA_WRK_MIN", &wrk_min);
    w.vars.Add("$CUDA_WRK_MAX", &wrk_max);
    w.vars.Add("$THRESHOLD_VALUE", &threshold);
    w.vars.Add("$CUDA_POLY_NB", &poly_nb);
    w.vars.Add("$CUDA_POLY_COL", &poly_col);
    w.vars.Add("$CUDA_SHELL_VOX", &shell_vox);
    w.vars.Add("$CUDA_GRD_AMP", &grd_amp);
    w.vars.Add("$CUDA_GRD_DIR", &grd_dir);
  }
  ~Step_World() {
    for (void* p : {static_cast<void*>(poly_col), static_cast<void*>(shell_vox), static_cast<void*>(grd_amp),
                    static_cast<void*>(grd_dir)})
      if (p != nullptr) (void)cudaFree(p);
    Cuda_VR_Edit_Timing(nullptr, nullptr);
    Delay_Loop = 0;
  }
  Step_World(const Step_World&) = delete;
  Step_World& operator=(const Step_World&) = delete;

  std::size_t Car_Nb() const { return std::size_t(side) * side * side; }
  std::size_t Wrk_Nb() const { return std::size_t(m) * m * m; }
  std::size_t Car(int x, int y, int z) const { return (std::size_t(z) * side + y) * side + x; }
  std::size_t Wrk(int x, int y, int z) const { return (std::size_t(z) * m + y) * m + x; }

  // The host copies to the device; `car_pad` more label bytes past the
  // volume hold 0x62, so a write past its end shows.
  void Upload(std::size_t car_pad = 0) {
    std::vector<std::uint8_t> tags = car_tag;
    tags.resize(Car_Nb() + car_pad, 0x62);
    const auto un = std::uint16_t(side), um = std::uint16_t(m);
    w.Car_Volume(un, un, un, car_gli, tags);
    w.Wrk_Volume(um, um, um, wrk_gli, wrk_tag);
    gputest::Gpu_World::Device_Array(&w.car_sav, sav.empty() ? car_gli : sav);
  }
  std::vector<std::uint8_t> Car_Tags(std::size_t pad = 0) const {
    return gputest::Gpu_World::Device_Read(w.car_tag, Car_Nb() + pad);
  }
  std::vector<std::uint8_t> Wrk_Tags() const { return gputest::Gpu_World::Device_Read(w.wrk_tag, Wrk_Nb()); }
  std::vector<float> Car_Greys() const { return gputest::Gpu_World::Device_Read(w.car_gli, Car_Nb()); }
  std::vector<float> Wrk_Greys() const { return gputest::Gpu_World::Device_Read(w.wrk_gli, Wrk_Nb()); }

  // A surface of `nb` triangles whose colour bytes are `bytes` long (zero),
  // and an empty cube table over the work grid.
  void Surface(std::uint32_t nb, std::size_t bytes) {
    poly_nb = nb;
    gputest::Gpu_World::Device_Array(&poly_col, std::vector<std::uint8_t>(bytes, 0));
    cubes.assign(std::size_t(m - 1) * (m - 1) * (m - 1), Vox_Info{});
    Cubes_Upload();
  }
  std::size_t Cube(int x, int y, int z) const { return x + std::size_t(m - 1) * (y + std::size_t(m - 1) * z); }
  void Cubes_Upload() { gputest::Gpu_World::Device_Array(&shell_vox, cubes); }
  std::vector<std::uint8_t> Colours(std::size_t bytes) const {
    return gputest::Gpu_World::Device_Read(poly_col, bytes);
  }

  gputest::Gpu_World w;
  int side;
  int m;
  std::vector<std::uint8_t> car_tag, wrk_tag;
  std::vector<float> car_gli, wrk_gli, sav;
  std::vector<Vox_Info> cubes;
  std::uint16_t mode = 2;
  float speed = 1.0f;
  float pressure = 1.0f;
  Point_3D edit_dir{SPACE_NONE, 0.0f, 0.0f, 1.0f};
  Point_3D project_dir{SPACE_NONE, 0.0f, 0.0f, 1.0f};
  float wrk_min = 0.0f, wrk_max = 1000.0f;
  float threshold = 100.0f;
  std::uint32_t poly_nb = 0;
  std::uint8_t* poly_col = nullptr;
  Vox_Info* shell_vox = nullptr;
  std::uint16_t* grd_amp = nullptr;
  std::int16_t* grd_dir = nullptr;
};

// A sphere of radius r centred at (x, y, z) in volume millimetres.
inline Matrix_4x4 Sphere_Tool(float r, float x, float y, float z) {
  Matrix_4x4 t;
  (void)t.scale(r, r, r, COMBINE_REPLACE);
  (void)t.translate(x, y, z, COMBINE_POST);
  return t;
}

// The unit cylinder scaled by (sx, sy, sz) and centred at (x, y, z).
inline Matrix_4x4 Cylinder_Tool(float sx, float sy, float sz, float x, float y, float z) {
  Matrix_4x4 t;
  (void)t.scale(sx, sy, sz, COMBINE_REPLACE);
  (void)t.translate(x, y, z, COMBINE_POST);
  return t;
}

// A scripted chunk clock: every chunk takes `ms`; counts the pauses and
// checks the GPU lock is free during each.
struct Step_Clock {
  float ms = 1.0f;
  int chunks = 0;
  int pauses = 0;
  int pauses_held = 0;
  Chunk_Clock clock{this, &Start, &Stop};
  static cudaError_t Start(void*) { return cudaSuccess; }
  static cudaError_t Stop(void* context, float* out) {
    auto* c = static_cast<Step_Clock*>(context);
    ++c->chunks;
    *out = c->ms;
    return cudaSuccess;
  }
  static Step_Clock*& Current() {
    static Step_Clock* current = nullptr;
    return current;
  }
  static void Pause() {
    Step_Clock* c = Current();
    if (c == nullptr) return;
    ++c->pauses;
    if (Access_Cuda_Owned() != 0) ++c->pauses_held;
  }
  void Install() {
    Current() = this;
    Cuda_VR_Edit_Timing(&clock, &Pause);
  }
  ~Step_Clock() {
    Cuda_VR_Edit_Timing(nullptr, nullptr);
    Current() = nullptr;
  }
};

}  // namespace vrsculpt
