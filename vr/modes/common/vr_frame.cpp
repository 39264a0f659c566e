/*
 * Takes the GL steps of a headset frame through the fixed-function matrix stacks. Eye_View leaves
 * the model-view at the identity, Room_Placement loads the room's own, and Volume_In_Room
 * multiplies onto what is loaded, so it has to come after Room_Placement with the model-view
 * untouched in between. The culling set by Target stays in force for later drawing.
 */
#include "vr/modes/common/vr_frame.h"

#include <GL/glew.h>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/window_record.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_scene.h"

namespace vr_frame {

unsigned Target(vr_session::Session& s, const vr_session::Texts& t, void (*release)(bool gl)) {
  const unsigned texture = vr_session::Target(s, t, release);
  if (texture == 0) return 0;
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  return texture;
}

double Poses(const vr_session::Session& s) {
  const double t = ovr_GetPredictedDisplayTime(s.session, 0);
  vr_session::Eyes(s, ovr_GetTrackingState(s.session, t, 1));
  return t;
}

void Eye_View(int e) {
  const Headset_Rect& v = vr_scene::VR_Eye_Layer.viewport[e];
  glViewport(v.x, v.y, v.w, v.h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  (void)VR_Draw_Camera(e);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

Matrix_4x4 Room_Placement(const Window_Record* window) {
  float f[16];
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMultMatrixf(vr_scene::View_Matrix.to_float(f));
  glMultMatrixf(vr_scene::Grab_Matrix.to_float(f));
  glMultMatrixf(vr_scene::Place_Matrix.to_float(f));
  if (window != nullptr) glMultMatrixf(window->View_Rotation.to_float(f));
  glGetFloatv(GL_MODELVIEW_MATRIX, f);
  Matrix_4x4 m;
  (void)m.from_float(f);
  // Without storage for the variable, the returned matrix is the sole result.
  if (Matrix_4x4* transform = cuda_vars::transform.Get()) *transform = m;
  return m;
}

Matrix_4x4 Volume_In_Room(const Window_Record* window) {
  // A missing window or an extent not above zero counts as 1, so the division holds. Vertices are
  // moved by the centre first and then scaled: with extent 4, a point 2 from the centre lands at
  // 0.5.
  const float extent = window != nullptr && window->View_Extent > 0.0f ? window->View_Extent : 1.0f;
  glScalef(1.0f / extent, 1.0f / extent, 1.0f / extent);
  if (window != nullptr) glTranslatef(-window->View_Centre.x, -window->View_Centre.y, -window->View_Centre.z);
  float f[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, f);
  Matrix_4x4 m;
  (void)m.from_float(f);
  return m;
}

void Mirror(vr_session::Session& s, const vr_session::Texts& t, Vorlan_Window* window, unsigned texture,
            bool mirror) {
  vr_session::Detach(s, t);
  if (mirror) (void)VR_Draw_Mirror(window, texture, s.status, int(s.buffer_w), int(s.buffer_h));
  (void)VR_Draw_Fps(window);
}

}  // namespace vr_frame
