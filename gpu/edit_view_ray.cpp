#include "gpu/edit_view_ray.h"

#include <cmath>

#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace {

Model_Variable v_mouse(var_names::MOUSE_WND);

}  // namespace

int View_Ray_Under_Mouse(Vorlan_Window* window, View_Ray* ray) {
  // The clicked window's own matrices: the mouse position is in its pixels,
  // and with several windows the first may be a 2D view whose matrices
  // would send the ray elsewhere.
  const Window_Record* event = Window_Record_Of(window != nullptr ? window : Window_List_Get(0));
  const Window_Record* view = event;
  const Point_2D* mouse = v_mouse.As<Point_2D>();
  if (ray == nullptr || view == nullptr || event == nullptr || mouse == nullptr) return 0;
  if (event->Image_W == 0 || event->Image_H == 0) return 0;
  const float nx = 2.0f * mouse->x / float(event->Image_W) - 1.0f;
  const float ny = 2.0f * mouse->y / float(event->Image_H) - 1.0f;
  Matrix_4x4 inverse;
  if ((view->Model_View * view->Projection).inverse(inverse) == 0) return 0;
  auto back = [&](float z) {
    Vector_4 p = Vector_4(nx, ny, z, 1.0f) * inverse;
    if (p.w != 1.0f && p.w != 0.0f) p = Vector_4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
    return p;
  };
  const Vector_4 near_pt = back(-1.0f);
  const Vector_4 far_pt = back(1.0f);
  float d[3] = {far_pt.x - near_pt.x, far_pt.y - near_pt.y, far_pt.z - near_pt.z};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(len > 0.0f) || !std::isfinite(len)) return 0;
  ray->near_pt[0] = near_pt.x, ray->near_pt[1] = near_pt.y, ray->near_pt[2] = near_pt.z;
  for (int k = 0; k < 3; ++k) ray->dir[k] = d[k] / len;
  return 1;
}
