// The view-angle decomposition of the modes that draw a brush facing the
// viewer (sculpt, projection): a view matrix in the row-vector convention of
// Matrix_4x4 (rows 0 to 2 rotation and scale, row 3 translation) split into
// three turn angles, three row scales and the translation before the turns.
#pragma once

#include "support/utilcore/matrix4x4.h"

namespace mode_frame {

struct View_Angles {
  double angle[3] = {};  // about x, y, z, radians
  double scale[3] = {};  // the lengths of rows 0 to 2
  double shift[3] = {};  // row 3 with the turns taken off
};

// [any thread] y = asin(-m02), x = atan2(m12, m22), z = atan2(m01, m00) of
// the rows made unit; when cos y is 0 (within 1e-6) the turns about x and z
// act about one axis: x = atan2(m10, m11) and z = 0. The translation is row
// 3 of Rx(-x) · Ry(-y) · Rz(-z) · M, which is row 3 of M. A zero row keeps
// its values.
View_Angles View_Angles_Of(const Matrix_4x4& m);

// [any thread] The turn that undoes the view's: identity turned by -z about
// z, then -y about y, then -x about x, each after what came before.
Matrix_4x4 Facing_Viewer(const View_Angles& a);

}  // namespace mode_frame
