#include "plugins/modes/common/view_angles.h"

#include <cmath>

namespace mode_frame {

View_Angles View_Angles_Of(const Matrix_4x4& m) {
  View_Angles a;
  Matrix_4x4 n = m;
  for (int r = 0; r < 3; ++r) {
    a.scale[r] = std::sqrt(n[r][0] * n[r][0] + n[r][1] * n[r][1] + n[r][2] * n[r][2]);
    if (a.scale[r] > 0.0)
      for (int c = 0; c < 3; ++c) n[r][c] /= a.scale[r];
  }
  // Rounding may leave |m02| a hair above 1 for a pure quarter turn.
  const double s = -n[0][2];
  a.angle[1] = std::asin(s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s));
  // At a quarter turn about y, cos y is not exactly 0 in doubles and both
  // atan2 below would read rounding noise: the case is told by a margin.
  if (std::fabs(std::cos(a.angle[1])) > 1e-6) {
    a.angle[0] = std::atan2(n[1][2], n[2][2]);
    a.angle[2] = std::atan2(n[0][1], n[0][0]);
  } else {
    a.angle[0] = std::atan2(n[1][0], n[1][1]);
    a.angle[2] = 0.0;
  }
  // Rx · Ry · Rz · M: the turns on the left keep row 3 as it is.
  for (int c = 0; c < 3; ++c) a.shift[c] = m[3][c];
  return a;
}

Matrix_4x4 Facing_Viewer(const View_Angles& a) {
  Matrix_4x4 r;
  (void)r.rot_z(-a.angle[2], COMBINE_POST);
  (void)r.rot_y(-a.angle[1], COMBINE_POST);
  (void)r.rot_x(-a.angle[0], COMBINE_POST);
  return r;
}

}  // namespace mode_frame
