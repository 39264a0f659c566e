// The maths a headset kit does on the caller's side: eye poses from the head
// pose, and an eye's projection from its field-of-view tangents.
#include <cmath>

#include "platform/headset/headset.h"

namespace {

// v turned by the unit quaternion q: v + 2w(u × v) + 2u × (u × v), u = (x, y, z).
Headset_Vector3 Turn(const Headset_Quat& q, const Headset_Vector3& v) {
  const float cx = q.y * v.z - q.z * v.y;
  const float cy = q.z * v.x - q.x * v.z;
  const float cz = q.x * v.y - q.y * v.x;
  const float dx = q.y * cz - q.z * cy;
  const float dy = q.z * cx - q.x * cz;
  const float dz = q.x * cy - q.y * cx;
  return {v.x + 2.0f * (q.w * cx + dx), v.y + 2.0f * (q.w * cy + dy), v.z + 2.0f * (q.w * cz + dz)};
}

}  // namespace

extern "C" void ovr_CalcEyePoses(Headset_Pose head, const Headset_Vector3 eye_offsets[2],
                                 Headset_Pose eye_poses[2]) {
  if (eye_offsets == nullptr || eye_poses == nullptr) return;
  for (int e = 0; e < 2; ++e) {
    const Headset_Vector3 d = Turn(head.orientation, eye_offsets[e]);
    eye_poses[e].orientation = head.orientation;
    eye_poses[e].position = {head.position.x + d.x, head.position.y + d.y, head.position.z + d.z};
  }
}

// With t the tangent of a point's direction (x / -z), the eye's range
// [-left, right] maps to [-1, 1]: x_ndc = s·t - s·(right - left)/2 with
// s = 2 / (left + right), and so for y. Depth maps -near to -1 and -far to 1.
// Written column after column (the order glMultMatrixf reads).
extern "C" void Headset_Projection(Headset_Fov fov, float near_z, float far_z, float out[16]) {
  if (out == nullptr) return;
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  const float sx = 2.0f / (fov.left + fov.right);
  const float sy = 2.0f / (fov.up + fov.down);
  out[0] = sx;
  out[5] = sy;
  out[8] = (fov.right - fov.left) / (fov.left + fov.right);
  out[9] = (fov.up - fov.down) / (fov.up + fov.down);
  out[10] = -(far_z + near_z) / (far_z - near_z);
  out[11] = -1.0f;
  out[14] = -2.0f * far_z * near_z / (far_z - near_z);
}
