// The pipeline world plus what the work-volume stages read: the filtered
// volume, the refreshed box, the threshold and filter settings, and the
// slice-volume slots; with helpers to run one stage through its table entry.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/pipeline_world.h"

namespace pipetest {

class Work_World : public Pipeline_World {
 public:
  Work_World() {
    w.vars.Add("$CUDA_FLT_GLI", &flt_gli);
    w.vars.Add("$CUDA_REFRESH_CAR", &refresh);
    w.vars.Add("$THRESHOLD_VALUE", &threshold);
    w.vars.Add("$THRESHOLD_FLIP", &flip);
    w.vars.Add("$FILTER_RADIUS", &radius);
    w.vars.Add("$CUDA_DIR", &dir_pt);
  }
  ~Work_World() {
    if (flt_gli != nullptr) (void)cudaFree(flt_gli);
  }
  Work_World(const Work_World&) = delete;
  Work_World& operator=(const Work_World&) = delete;

  // Runs a stage's main function with `word`; answers the word afterwards.
  static Dispatch_Word Stage_Run(Cuda_Stage stage, Dispatch_Word word) {
    (void)Cuda_Stage_Get(stage).main(&word);
    return word;
  }
  std::vector<float> Flt(std::size_t n) const { return gputest::Gpu_World::Device_Read(flt_gli, n); }
  std::vector<std::uint8_t> Car_Tags(std::size_t n) const { return gputest::Gpu_World::Device_Read(w.car_tag, n); }

  float* flt_gli = nullptr;
  Region_3D refresh{SPACE_NONE};
  float threshold = 45.0f;
  std::uint8_t flip = 0;
  float radius = 6.0f;
  Vorlan_2D* dir[4] = {};
  Vorlan_2D** dir_pt = dir;
};

}  // namespace pipetest
