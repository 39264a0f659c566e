// The GPU module's `$CUDA_` variables with storage of the test's own, a GPU
// group below a parent node, the core's locks, and device volumes on the
// CPU device.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/database_store.h"
#include "core/model/tree_2d.h"
#include "gpu/access/access_lock.h"
#include "platform/device/device_config.h"
#include "platform/device/device_runtime.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/core/model/fake_variables.h"

namespace gputest {

class Gpu_World {
 public:
  // The 2D root and the node counter are the model's storage: the world
  // points it at its tree for its life and leaves it empty.
  Gpu_World() {
    Model_2D_Store() = Database_2D_Store{};
    vars.Add("$DB_2D_INDEX", &index);
    vars.Add("$COMPUTER_TIMEOUT", &timeout);
    vars.Add("$UNDO_NB", &undo_nb);
    vars.Add("$UNDO_SIZE", &undo_size);
    vars.Add("$DB_2D_ROOT_PT", &root);
    vars.Add("$CUDA_FLAG", &flag);
    vars.Add("$CUDA_GROUP", &group);
    vars.Add("$CUDA_CAR_RES", &car_res_pt);
    vars.Add("$CUDA_CAR_ORG", &car_org_pt);
    vars.Add("$CUDA_CAR_INC", &car_inc_pt);
    vars.Add("$CUDA_CAR_GLI", &car_gli);
    vars.Add("$CUDA_CAR_TAG", &car_tag);
    vars.Add("$CUDA_CAR_SAV", &car_sav);
    vars.Add("$CUDA_WRK_RES", &wrk_res_pt);
    vars.Add("$CUDA_WRK_ORG", &wrk_org_pt);
    vars.Add("$CUDA_WRK_INC", &wrk_inc_pt);
    vars.Add("$CUDA_WRK_GLI", &wrk_gli);
    vars.Add("$CUDA_WRK_TAG", &wrk_tag);
    vars.Add("$CUDA_ROI_MIN", &roi_min_pt);
    vars.Add("$CUDA_ROI_MAX", &roi_max_pt);
    vars.Add("$CUDA_ROI_SAMPLING", &sampling);
    vars.Add("$CUDA_LOC_SAV", &loc_sav);
    Access_Create();
    Access_Cuda_Create();
    parent = new Vorlan_2D();
    root = parent;
    node = new Vorlan_2D();
    parent->Child_Add(node);
  }
  ~Gpu_World() {
    // The save copy's state outlives the world's variables otherwise.
    Cuda_Car_Sav_Drop();
    delete parent;
    for (void* p : {static_cast<void*>(car_gli), static_cast<void*>(car_tag), static_cast<void*>(car_sav),
                    static_cast<void*>(wrk_gli), static_cast<void*>(wrk_tag)}) {
      if (p != nullptr) (void)cudaFree(p);
    }
    Pixel_Free(loc_sav);
    Access_Cuda_Cleanup();
    Access_Cleanup();
    Delay_Loop = 0;
    Device_Memory_Total_Set(0);
    Model_2D_Store() = Database_2D_Store{};
  }
  Gpu_World(const Gpu_World&) = delete;
  Gpu_World& operator=(const Gpu_World&) = delete;

  // Shows the group to the copies.
  void Use_Group() { group = node; }

  // A device GPU volume of x × y × z voxels holding `grey` and `tags`
  // (either may be empty: no array).
  void Car_Volume(std::uint16_t x, std::uint16_t y, std::uint16_t z, const std::vector<float>& grey,
                  const std::vector<std::uint8_t>& tags) {
    car_res[0] = x, car_res[1] = y, car_res[2] = z;
    Device_Array(&car_gli, grey);
    Device_Array(&car_tag, tags);
  }
  void Wrk_Volume(std::uint16_t x, std::uint16_t y, std::uint16_t z, const std::vector<float>& grey,
                  const std::vector<std::uint8_t>& tags) {
    wrk_res[0] = x, wrk_res[1] = y, wrk_res[2] = z;
    Device_Array(&wrk_gli, grey);
    Device_Array(&wrk_tag, tags);
  }

  template <typename T>
  static void Device_Array(T** slot, const std::vector<T>& values) {
    if (*slot != nullptr) (void)cudaFree(*slot);
    *slot = nullptr;
    if (values.empty()) return;
    if (cudaMalloc(reinterpret_cast<void**>(slot), values.size() * sizeof(T)) != cudaSuccess) return;
    if (cudaMemcpy(*slot, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice) != cudaSuccess) return;
  }
  template <typename T>
  static std::vector<T> Device_Read(const T* device, std::size_t n) {
    std::vector<T> out(n);
    if (device != nullptr) (void)cudaMemcpy(out.data(), device, n * sizeof(T), cudaMemcpyDeviceToHost);
    return out;
  }
  // The data of user buffer `id` of `on` as n values (empty when absent).
  template <typename T>
  static std::vector<T> Buffer(Vorlan_2D* on, std::uint32_t id, std::size_t n) {
    Vorlan_Buffer* b = on->User_Get(id);
    if (b == nullptr || b->Data_Get() == nullptr || b->Size_Get() < n * sizeof(T)) return {};
    const auto* p = static_cast<const T*>(b->Data_Get());
    return std::vector<T>(p, p + n);
  }
  // Gives `on` user buffer `id` holding `values`.
  template <typename T>
  static T* Set_Buffer(Vorlan_2D* on, std::uint32_t id, const std::vector<T>& values) {
    Vorlan_Buffer* b = on->User_Get(id);
    if (b == nullptr) {
      b = new Vorlan_Buffer(CUDA_BUFFER_PRIORITY);
      (void)on->User_Set(id, b);
    }
    b->Data_Delete();
    auto* p = static_cast<T*>(b->Data_New(static_cast<std::uint32_t>(values.size() * sizeof(T))));
    std::memcpy(p, values.data(), values.size() * sizeof(T));
    return p;
  }

  coretest::Fake_Variables vars;
  std::uint32_t& index = Model_2D_Store().index;
  std::uint32_t timeout = 30;
  std::uint16_t undo_nb = 20;
  int undo_size = 10485760;
  Vorlan_2D*& root = Model_2D_Store().root;
  std::uint32_t flag = 0;
  Vorlan_2D* group = nullptr;
  std::uint16_t car_res[3] = {}, wrk_res[3] = {};
  float car_org[3] = {1.0f, 2.0f, 3.0f}, car_inc[3] = {0.5f, 0.5f, 2.0f};
  float wrk_org[3] = {}, wrk_inc[3] = {1.0f, 1.0f, 1.0f};
  std::uint16_t* car_res_pt = car_res;
  float* car_org_pt = car_org;
  float* car_inc_pt = car_inc;
  std::uint16_t* wrk_res_pt = wrk_res;
  float* wrk_org_pt = wrk_org;
  float* wrk_inc_pt = wrk_inc;
  float* car_gli = nullptr;
  std::uint8_t* car_tag = nullptr;
  float* car_sav = nullptr;
  float* wrk_gli = nullptr;
  std::uint8_t* wrk_tag = nullptr;
  std::uint16_t roi_min[3] = {0, 0, 0}, roi_max[3] = {2048, 2048, 2048};
  std::uint16_t* roi_min_pt = roi_min;
  std::uint16_t* roi_max_pt = roi_max;
  std::uint8_t sampling = 1;
  float* loc_sav = nullptr;
  Vorlan_2D* parent = nullptr;
  Vorlan_2D* node = nullptr;
};

// Values 0, 1, 2 ... as floats and i * 7 as bytes.
inline std::vector<float> Ramp(std::size_t n, float scale = 1.0f) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i) * scale;
  return v;
}
inline std::vector<std::uint8_t> Bytes(std::size_t n, unsigned mul = 7) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * mul);
  return v;
}

}  // namespace gputest
