#include "vr/modes/common/vr_board.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "plugin_api/names/vr_mode_names.h"
#include "vr/lib/widgets/vr_boxes.h"

namespace {

constexpr double Panel_Unit = 0.001;
constexpr double Board_Scale[3] = {4.0, 4.0, 5.0};
constexpr float Parallel_Below = 0.001f;

VR_Board_Ray g_ray;
Model_Variable v_handedness(var_names::VR_HANDEDNESS);

}  // namespace

VR_Board_Place VR_Board_Placement(double turn_y, double x, double y, double z) {
  VR_Board_Place p;
  (void)p.to_room.scale(Panel_Unit, Panel_Unit, Panel_Unit, COMBINE_POST);
  (void)p.to_room.scale(Board_Scale[0], Board_Scale[1], Board_Scale[2], COMBINE_POST);
  (void)p.to_room.rot_y(turn_y, COMBINE_POST);
  (void)p.to_room.translate(x, y, z, COMBINE_POST);
  p.to_panel = !p.to_room;
  return p;
}

float VR_Board_Plane(const Matrix_4x4& to_panel, const Vector_4& origin, const Vector_4& far_point, float* u,
                     float* v) {
  const Vector_4 a = origin.transform(to_panel);
  const Vector_4 b = far_point.transform(to_panel);
  const float dz = b.z - a.z;
  if (!(std::fabs(dz) >= Parallel_Below)) return VR_Page_No_Hit;
  const float t = -a.z / dz;
  if (!(t >= 0.0f)) return VR_Page_No_Hit;
  *u = a.x + t * (b.x - a.x);
  *v = a.y + t * (b.y - a.y);
  return t;
}

float VR_Ray_Parameter(const Vector_4& origin, const Vector_4& dir, const Vector_4& point) {
  const float size[3] = {std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z)};
  if (size[2] > size[1] && size[2] > size[0]) return (point.z - origin.z) / dir.z;
  if (size[1] > size[0]) return (point.y - origin.y) / dir.y;
  if (size[0] > 0.0f) return (point.x - origin.x) / dir.x;
  return VR_Page_No_Hit;
}

int VR_Board_Side() {
  const auto* h = v_handedness.As<std::uint8_t>();
  return h != nullptr && *h != 0 ? 1 : 0;
}

float VR_Board_Distance(const VR_Board_Place& place, const VR_Frames& frame, int click, float* u, float* v,
                        bool* on_panel) {
  *on_panel = false;
  const VR_Board_Ray& ray = VR_Board_Ray_Get();
  if (VR_Board_Plane(place.to_panel, ray.origin, ray.far_point, u, v) == VR_Page_No_Hit) return VR_Page_No_Hit;
  if (frame.Select(click, *u, *v) == 0) return VR_Page_No_Hit;
  *on_panel = true;
  const Vector_4 hit = Vector_4(*u, *v, 0.0f, 1.0f).transform(place.to_room);
  return VR_Ray_Parameter(ray.origin, ray.far_point - ray.origin, hit);
}

void VR_Board_Ray_Set(const Vector_4& origin, const Vector_4& far_point) {
  g_ray.origin = origin;
  g_ray.far_point = far_point;
}

const VR_Board_Ray& VR_Board_Ray_Get() { return g_ray; }

void VR_Board_Draw_Begin(const Matrix_4x4& place) {
  glEnable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_EMISSION, black);
  glMaterialfv(GL_FRONT, GL_SPECULAR, black);
  glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
  const GLfloat ambient[4] = {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glPushMatrix();
  float m[16];
  glMultMatrixf(place.to_float(m));
}

void VR_Board_Draw_End() {
  glDisable(GL_DEPTH_TEST);
  glPopMatrix();
}

Win_Handle VR_Board_Handle(Vorlan_Window* window) {
  const Window_Record* r = window != nullptr ? Window_Record_Of(window) : nullptr;
  return r != nullptr ? r->Draw_Handle : nullptr;
}
