// The mode tests' world: the GPU module and the modes under test as the host
// loads them, with every pipeline dispatch and every update broadcast
// recorded instead of run, and an image group of one frame whose record
// carries the rescale the modes show values in.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/gpu_volume/volume_2d.h"
#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/model/module_tables.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "gpu/dispatch/update_dispatch.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "platform/device/device_runtime.h"
#include "tests/plugins/plugin_harness.h"

namespace modetest {

struct Recorded {
  std::mutex mutex;
  std::vector<std::uint32_t> codes;
  std::vector<std::uint64_t> updates;
};
inline Recorded& Record() {
  static Recorded r;
  return r;
}

class Mode_World : public plugin_test::Plugin_Test {
 protected:
  // Loads the GPU module and the named Mode_Geom plug-ins.
  void Start_Modes(std::initializer_list<const char*> modes) {
    Add(Category_System, "system_gpu");
    for (const char* m : modes) Add(Category_Mode_Geom, m);
    Start();
    Clear();
    previous_ = Cuda_Dispatch_Stand_In([](Dispatch_Word word) {
      std::lock_guard<std::mutex> lock(Record().mutex);
      Record().codes.push_back(word);
      return 1;
    });
    Change_Sink sink;
    sink.post = [](Change_Channel channel, std::uint64_t mask) {
      if (channel == Change_Channel::Update) {
        std::lock_guard<std::mutex> lock(Record().mutex);
        Record().updates.push_back(mask);
      }
      return 1;
    };
    Change_Sink_Install(sink);
  }

  void TearDown() override {
    // Device arrays a test gave the GPU volume.
    for (const char* name : {"$CUDA_CAR_GLI", "$CUDA_FLT_GLI", "$CUDA_CAR_TAG"})
      if (void** p = Var<void*>(name); p != nullptr && *p != nullptr) {
        (void)cudaFree(*p);
        *p = nullptr;
      }
    (void)Cuda_Dispatch_Stand_In(previous_);
    Change_Sink_Install(Change_Sink{});
    if (Vorlan_2D** g = Var<Vorlan_2D*>("$CUDA_GROUP")) *g = nullptr;
    delete group_;  // its frame with it
    if (record_ != nullptr) Kest_Image_Header_Free(nullptr, record_);
    Plugin_Test::TearDown();
  }

  Module_Functions* Mode(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Mode_Geom]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_Mode_Geom][i]->Register(0), name) == 0)
        return Module_Vorlan_Pt[Category_Mode_Geom][i];
    return nullptr;
  }

  static void Clear() {
    std::lock_guard<std::mutex> lock(Record().mutex);
    Record().codes.clear();
    Record().updates.clear();
  }
  static std::vector<std::uint32_t> Codes() {
    std::lock_guard<std::mutex> lock(Record().mutex);
    return Record().codes;
  }
  static std::vector<std::uint64_t> Updates() {
    std::lock_guard<std::mutex> lock(Record().mutex);
    return Record().updates;
  }

  // `$CUDA_GROUP` becomes a group of one frame of a record with this
  // rescale; the data's range (`$CUDA_WRK_MIN` .. `$CUDA_WRK_MAX`) is set.
  void Group(float slope, float intercept, float wrk_min, float wrk_max) {
    record_ = Kest_Image_Header_New(nullptr);
    ASSERT_NE(record_, nullptr);
    record_->g2.rescale_slope = slope;
    record_->g2.rescale_intercept = intercept;
    group_ = new Vorlan_2D_Volume(nullptr, 0);
    auto* frame = new Vorlan_2D_Frame(group_, nullptr, 0, 0, 4, 4, 4);
    ASSERT_EQ(group_->Child_Add(frame), 1);
    frame->Image = record_;
    *Var<Vorlan_2D*>("$CUDA_GROUP") = group_;
    *Var<float>("$CUDA_WRK_MIN") = wrk_min;
    *Var<float>("$CUDA_WRK_MAX") = wrk_max;
  }

  Vorlan_2D_Volume* group_ = nullptr;
  Kest_Image* record_ = nullptr;
  Cuda_Dispatch_Fct previous_ = nullptr;
};

}  // namespace modetest
