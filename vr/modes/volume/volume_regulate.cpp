// The frame-time regulation of the voxel rejection and the test of the
// viewing direction: what keeps the headset's frames fast enough and the
// voxel order fresh, both run by the frame.
#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_vars.h"

namespace volume_vr {

namespace {

constexpr float Slow = 0.010f, Fast = 0.007f, Ceiling = 50.0f;
// A turn of about 10 degrees.
constexpr float View_Cosine = 0.985f;

bool Raise(float* value, std::uint8_t bit) {
  if (*value >= Ceiling) return false;
  *value += 1.0f;
  vars::Reject(bit);
  return true;
}

bool Lower(float* value, float floor, std::uint8_t bit) {
  if (*value <= floor) return false;
  // A step never takes the value below the manual one.
  *value = *value - 1.0f > floor ? *value - 1.0f : floor;
  vars::Reject(bit);
  return true;
}

}  // namespace

bool Regulate(double gpu_seconds) {
  const std::uint32_t* flag = cuda_vars::flag.Get();
  if (flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_DISPATCH.bits) != 0) return false;
  const bool gli = vars::gli_flag == vars::Reject_Auto, grd = vars::grd_flag == vars::Reject_Auto;
  const bool bck = vars::bck_flag == vars::Reject_Auto;
  if (!gli && !grd && !bck) return false;
  bool changed = false;
  if (bck && vars::bck_val != 0.0f) {
    vars::bck_val = 0.0f;
    changed = true;
  }
  // No sample: the time is not known yet, or it is the meaningless first
  // answer of a timer (hundreds of thousands of seconds once on Mesa), which
  // smoothing would carry for hundreds of frames.
  if (!(gpu_seconds > 0.0 && gpu_seconds <= 1.0)) return changed;
  const float t = float(gpu_seconds);
  float& s = Counters.smoothed;
  if (s == 0.0f) s = t;
  s = 0.8f * s + 0.2f * t;
  if (s > Slow) {
    if (gli && grd) {
      if (vars::gli_val < vars::grd_val && vars::gli_val < Ceiling) {
        changed |= Raise(&vars::gli_val, vars::Reject_Gli);
      } else if (vars::grd_val < vars::gli_val && vars::grd_val < Ceiling) {
        changed |= Raise(&vars::grd_val, vars::Reject_Grd);
      } else {
        changed |= Raise(&vars::gli_val, vars::Reject_Gli);
        changed |= Raise(&vars::grd_val, vars::Reject_Grd);
      }
    } else if (gli) {
      changed |= Raise(&vars::gli_val, vars::Reject_Gli);
    } else if (grd) {
      changed |= Raise(&vars::grd_val, vars::Reject_Grd);
    }
  } else if (s < Fast) {
    if (gli && grd) {
      if (vars::gli_val > vars::grd_val) {
        changed |= Lower(&vars::gli_val, Set.saved_gli, vars::Reject_Gli);
      } else if (vars::grd_val > vars::gli_val) {
        changed |= Lower(&vars::grd_val, Set.saved_grd, vars::Reject_Grd);
      } else {
        changed |= Lower(&vars::gli_val, Set.saved_gli, vars::Reject_Gli);
        changed |= Lower(&vars::grd_val, Set.saved_grd, vars::Reject_Grd);
      }
    } else if (gli) {
      changed |= Lower(&vars::gli_val, Set.saved_gli, vars::Reject_Gli);
    } else if (grd) {
      changed |= Lower(&vars::grd_val, Set.saved_grd, vars::Reject_Grd);
    }
  }
  return changed;
}

bool View_Test(const Matrix_4x4& m, const Vector_4& head) {
  // From the volume's origin to the eyes, turned back into the volume's
  // axes: the rotation of a rigid placement is undone by its transpose.
  const double d[3] = {head.x - m[3][0], head.y - m[3][1], head.z - m[3][2]};
  double v[3] = {0, 0, 0};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) v[j] += m[j][i] * d[i];
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (n <= 0.0) return false;
  const Vector_4 dir(float(v[0] / n), float(v[1] / n), float(v[2] / n));
  Counters.view = dir;
  float* stored = cuda_vars::view.Get();
  if (stored == nullptr) return false;
  const float dot = dir.x * stored[0] + dir.y * stored[1] + dir.z * stored[2];
  if (dot >= View_Cosine) return false;
  stored[0] = dir.x;
  stored[1] = dir.y;
  stored[2] = dir.z;
  vars::Reject(vars::Reject_View);
  Request().Set(vr_request::Refresh);
  return true;
}

}  // namespace volume_vr
