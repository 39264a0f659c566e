/*
 * Turns one eye's field of view and pose into a single view and projection matrix and multiplies
 * it onto the current OpenGL matrix.
 */
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_scene.h"

Matrix_4x4 Vr_Camera_Matrix(const Headset_Fov& fov, const Headset_Pose& pose, float eye_height) {
  // Row vectors: the first transform a point meets comes first.
  Matrix_4x4 m;
  (void)m.translate(0.0, 0.0, double(eye_height) - 1.0, COMBINE_POST);
  (void)m.translate(-double(pose.position.x), -double(pose.position.y), -double(pose.position.z), COMBINE_POST);
  (void)m.quaternion(pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w, COMBINE_POST);
  float p[16];
  Headset_Projection(fov, 0.1f, 50.0f, p);
  Matrix_4x4 projection;
  (void)projection.from_float(p);
  // With row vectors the projection stands on the right, so it acts after the translations and the
  // rotation. The y flip below acts last, on the projected picture.
  m = m * projection;
  (void)m.scale(1.0, -1.0, 1.0, COMBINE_POST);
  return m;
}

int VR_Draw_Camera(int eye) {
  Error_Fct(hwnd, Level_Trace_4, "in VR_Draw_Camera()");
  const int e = eye == 0 ? 0 : 1;
  const Matrix_4x4 m =
      Vr_Camera_Matrix(vr_scene::VR_Eye_Layer.fov[e], vr_scene::VR_Eye_Layer.render_pose[e], vr_scene::Eye_Height);
  float f[16];
  // This multiplies and does not load, so the matrix mode and the starting matrix are the caller's
  // to set.
  glMultMatrixf(m.to_float(f));
  Ogl_Errors("vr_draw_camera", __LINE__, "VR_Draw_Camera");
  return 1;
}
