// What the modes read of the current image group (`$CUDA_GROUP`).
#pragma once

class Vorlan_2D;

namespace mode_group {

// The shown units of a group's data: shown = stored x slope + intercept,
// from the record of the group's first frame. `present` is false for no
// group or a group without a child. A zero or non-finite slope reads as 1
// (and a non-finite intercept as 0), so nothing divides by it.
struct Units {
  bool present = false;
  float slope = 1.0f;
  float intercept = 0.0f;
  float Shown(float stored) const { return stored * slope + intercept; }
  float Stored(float shown) const { return (shown - intercept) / slope; }
};
Units Units_Of(Vorlan_2D* group);

}  // namespace mode_group
