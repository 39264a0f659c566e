#include "gpu/dispatch/edit_view_ray.h"

#include <cmath>

#include "core/geometry/geom_services.h"
#include "core/model/model_variables.h"
#include "core/model/shared_value.h"
#include "core/model/window_record.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/vector4.h"

namespace {

Model_Variable v_mouse(var_names::MOUSE_WND);

}  // namespace

int View_Ray_Under_Mouse(Vorlan_Window* window, View_Ray* ray) {
  // The clicked window's own matrices: the mouse position is in its pixels,
  // and with several windows the first may be a 2D view whose matrices
  // would send the ray elsewhere.
  Vorlan_Window* view = window != nullptr ? window : Window_List_Get(0);
  const Point_2D* slot = v_mouse.As<Point_2D>();
  if (ray == nullptr || view == nullptr || slot == nullptr) return 0;
  // The GUI thread moves the mouse while a mode's worker casts the ray.
  const Point_2D mouse = Shared_Copy(slot);
  Point_3D near_pt, far_pt;
  // The mouse names a whole pixel (y up); the line runs through its middle,
  // where the drawing samples it, not along its lower left corner.
  const Point_2D centre(mouse.tag, mouse.x + 0.5f, mouse.y + 0.5f);
  if (Geom_Mouse_Line(view, centre, &near_pt, &far_pt) == 0) return 0;
  const float d[3] = {far_pt.x - near_pt.x, far_pt.y - near_pt.y, far_pt.z - near_pt.z};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(len > 0.0f) || !std::isfinite(len)) return 0;
  ray->near_pt[0] = near_pt.x, ray->near_pt[1] = near_pt.y, ray->near_pt[2] = near_pt.z;
  ray->far_pt[0] = far_pt.x, ray->far_pt[1] = far_pt.y, ray->far_pt[2] = far_pt.z;
  for (int k = 0; k < 3; ++k) ray->dir[k] = d[k] / len;
  return 1;
}

Matrix_4x4 View_Ray_Turn(const View_Ray& ray) {
  const float* d = ray.dir;
  const Vector_4 axis(d[1], -d[0], 0.0f, 0.0f);  // d × z
  const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, double(d[2]))));
  Matrix_4x4 turn;
  turn.init();
  (void)turn.pivot(-angle, axis, COMBINE_POST);
  // The sense of the turn about d × z depends on the matrix convention:
  // keep the one that lands z on d.
  const Vector_4 z_turned = Vector_4(0.0f, 0.0f, 1.0f, 0.0f).orient(turn);
  if ((z_turned.x - d[0]) * (z_turned.x - d[0]) + (z_turned.y - d[1]) * (z_turned.y - d[1]) +
          (z_turned.z - d[2]) * (z_turned.z - d[2]) > 1e-6f) {
    turn.init();
    (void)turn.pivot(angle, axis, COMBINE_POST);
  }
  return turn;
}
