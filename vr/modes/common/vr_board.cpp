/*
 * Places boards in the room and measures how far along the controller ray a board is hit.
 * VR_Board_Distance reads the ray that VR_Board_Ray_Set stored last, so the ray must be set before
 * the boards are asked. VR_Board_Draw_Begin leaves a matrix pushed on the stack for
 * VR_Board_Draw_End to pop, so the two must be called in pairs.
 */
#include "vr/modes/common/vr_board.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/model/window_record.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_vars.h"

namespace {

constexpr double Panel_Unit = 0.001;
constexpr double Board_Scale[3] = {4.0, 4.0, 5.0};

VR_Board_Ray g_ray;

}  // namespace

VR_Board_Place VR_Board_Placement(double turn_y, double x, double y, double z) {
  // The two scales multiply: 100 panel units across become 100 * 0.001 * 4 = 0.4 in the room, and
  // 100 in depth become 0.5. Moving comes last, so x, y and z are neither scaled nor turned.
  VR_Board_Place p;
  (void)p.to_room.scale(Panel_Unit, Panel_Unit, Panel_Unit, COMBINE_POST);
  (void)p.to_room.scale(Board_Scale[0], Board_Scale[1], Board_Scale[2], COMBINE_POST);
  (void)p.to_room.rot_y(turn_y, COMBINE_POST);
  (void)p.to_room.translate(x, y, z, COMBINE_POST);
  return p;
}

int VR_Board_Side() {
  const std::uint8_t* h = vr_vars::handedness.Get();
  return h != nullptr && *h != 0 ? 1 : 0;
}

float VR_Board_Distance(const VR_Board_Place& place, const VR_Frames& frame, int click, float* u, float* v,
                        bool* on_panel) {
  *on_panel = false;
  const VR_Board_Ray& ray = VR_Board_Ray_Get();
  float t = 0.0f;
  if (VR_Panel_Meet(place.to_room, ray.origin, ray.far_point, u, v, &t) == 0) return VR_Page_No_Hit;
  if (frame.Select(click, *u, *v) == 0) return VR_Page_No_Hit;
  *on_panel = true;
  // The hit is taken to room units first, because the ray is in them.
  const Vector_4 hit = Vector_4(*u, *v, 0.0f, 1.0f).transform(place.to_room);
  return VR_Ray_Param(hit, ray.origin, ray.far_point - ray.origin);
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
