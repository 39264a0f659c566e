// Small helpers the 3D geometry sources share.
#pragma once

#include "support/utilcore/vector4.h"

// Component `axis` (0 x, 1 y, 2 z, else w) of a vector.
inline float Vector_Axis(const Vector_4& v, int axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : (axis == 2 ? v.z : v.w));
}
