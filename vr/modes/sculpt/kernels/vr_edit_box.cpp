// Where the brush lies in the work grid. The sphere's box is its centre's
// voxel with the radius in whole voxels and one voxel more on each side;
// the disk's and cylinder's is the bounding box of the brush-space cube
// (±1)³ through the tool. Both are then clipped so that the outer layer of
// the work volume (index 0 and res - 1) is never edited.
//
// Voxel sizes are taken per axis everywhere: the reslice stage makes the
// grid cubic, where this is what a single size gives, and a grid that is
// not still gets the brush it shows. Values are computed in 32 bits and
// held to ±2^26 before they become voxel indices, so a brush far outside
// the volume gives an empty box and never wraps into it.
#include <cmath>
#include <cstdint>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"
#include "vr/modes/sculpt/kernels/vr_edit.h"

namespace {

constexpr double kIndexLimit = 67108864.0;  // 2^26

// trunc(v) held to ±2^26; false for a value that is not a number.
bool Index_Of(double v, std::int32_t* out) {
  if (std::isnan(v)) return false;
  if (v > kIndexLimit) v = kIndexLimit;
  if (v < -kIndexLimit) v = -kIndexLimit;
  *out = static_cast<std::int32_t>(std::trunc(v));
  return true;
}

}  // namespace

int VR_Edit_Brush_Box(const Matrix_4x4& tool, std::uint8_t shape, const float worg[3], const float inc[3],
                      const std::uint16_t res[3], VR_Edit_Box* box) {
  if (box == nullptr) return 0;
  for (int k = 0; k < 3; ++k)
    if (!(inc[k] > 0.0f) || !std::isfinite(inc[k])) return 0;
  VR_Edit_Box b;
  if (shape == VR_SHAPE_SPHERE) {
    const double r = std::sqrt(tool[0][0] * tool[0][0] + tool[0][1] * tool[0][1] + tool[0][2] * tool[0][2]);
    b.radius = float(r);
    for (int k = 0; k < 3; ++k) {
      b.centre[k] = float(tool[3][k]);
      std::int32_t h = 0, c = 0;
      if (!Index_Of(std::ceil(r / inc[k]), &h) || !Index_Of((double(b.centre[k]) - worg[k]) / inc[k], &c)) return 0;
      b.org[k] = c - (h + 1);
      b.dim[k] = 2 * h + 3;
    }
  } else if (shape == VR_SHAPE_DISK || shape == VR_SHAPE_CYLINDER) {
    Matrix_4x4 inverse;
    if (tool.inverse(inverse) == 0) return 0;
    (void)inverse.to_float(b.inverse);
    Region_3D bound;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector_4 p(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f, 1.0f);
      bound.Add(p.transform(tool));
    }
    const float lo[3] = {bound.x_min, bound.y_min, bound.z_min};
    const float hi[3] = {bound.x_max, bound.y_max, bound.z_max};
    for (int k = 0; k < 3; ++k) {
      // The millimetre added before the division is the box's margin; on
      // voxels above 2 mm it can fall short of the last layer whose centre
      // lies inside, so the box reaches at least that layer.
      std::int32_t last = 0;
      if (!Index_Of((double(lo[k]) - worg[k]) / inc[k], &b.org[k]) ||
          !Index_Of(std::ceil((double(hi[k]) - lo[k] + 1.0) / inc[k]), &b.dim[k]) ||
          !Index_Of(std::floor((double(hi[k]) - worg[k]) / inc[k] - 0.5), &last))
        return 0;
      if (last - b.org[k] + 1 > b.dim[k]) b.dim[k] = last - b.org[k] + 1;
    }
  } else {
    return 0;
  }
  for (int k = 0; k < 3; ++k) {
    if (b.org[k] < 1) {
      b.dim[k] += b.org[k] - 1;
      b.org[k] = 1;
    }
    if (b.org[k] + b.dim[k] >= std::int32_t(res[k]) - 1) b.dim[k] = std::int32_t(res[k]) - b.org[k] - 1;
    if (b.dim[k] <= 0) return 0;
  }
  *box = b;
  return 1;
}
