// What the two halves of the controller handler share: the variables it
// reads and writes, taken from the typed tables at each frame (the lookups
// are cached), its state between frames and the step clock. [gui thread]
#pragma once

#include <cstdint>

#include "vr/modes/common/vr_touch.h"

class Vorlan_2D;

namespace vr_touch::detail {

struct Bound {
  std::uint32_t* cuda_flag = nullptr;
  Vorlan_2D** group = nullptr;
  std::uint8_t* roi_sampling = nullptr;
  std::uint8_t* handedness = nullptr;
  std::uint8_t* haptic = nullptr;
  std::uint16_t* menu_flag = nullptr;
  std::uint8_t* menu_click = nullptr;
  std::uint8_t* menu_on = nullptr;
  float* menu_scroll = nullptr;
  std::uint8_t* motion_on = nullptr;
  std::uint8_t* edit = nullptr;
  std::uint8_t** hand_right = nullptr;  // the slots; each holds its 8 bytes
  std::uint8_t** hand_left = nullptr;
  std::uint8_t* frame = nullptr;
  std::uint16_t* edit_mode = nullptr;
  float* edit_radius = nullptr;
  float* edit_pressure = nullptr;
  std::uint8_t* edit_shape = nullptr;
  std::uint8_t* restore = nullptr;  // $SCULPT_RESTORE
};

// Every variable, or false after naming (once each) those missing.
bool Bind(Bound* out);
State& Mutable_State();
double Now_Ms();

}  // namespace vr_touch::detail
