// The region-of-interest mode's test world: the mode loaded beside the GPU
// module, with the box, the volume's size and the step it works on bound by
// name, a volume of a given size whose box is the whole of it, and the box
// read back as min x, y, z then max x, y, z.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/plugins/modes/mode_world.h"

namespace modetest {

class Roi_World : public Mode_World {
 protected:
  // Loads the GPU module, the modules named (system ones) and the mode.
  void Start_Roi(std::initializer_list<const char*> systems = {}) {
    for (const char* m : systems) Add(Category_System, m);
    Start_Modes({"mode_region"});
    roi_ = Mode("ROI");
    ASSERT_NE(roi_, nullptr);
    res_ = *Var<std::uint16_t*>("$CUDA_CAR_RES");
    min_ = *Var<std::uint16_t*>("$CUDA_ROI_MIN");
    max_ = *Var<std::uint16_t*>("$CUDA_ROI_MAX");
    step_ = Var<std::uint8_t>("$CUDA_ROI_SAMPLING");
    ASSERT_NE(step_, nullptr);
  }
  void Volume(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    res_[0] = x, res_[1] = y, res_[2] = z;
    for (int k = 0; k < 3; ++k) min_[k] = 0, max_[k] = std::uint16_t(res_[k] - 1);
  }
  std::vector<int> Box() const { return {min_[0], min_[1], min_[2], max_[0], max_[1], max_[2]}; }

  Module_Functions* roi_ = nullptr;
  std::uint16_t* res_ = nullptr;
  std::uint16_t* min_ = nullptr;
  std::uint16_t* max_ = nullptr;
  std::uint8_t* step_ = nullptr;
};

}  // namespace modetest
