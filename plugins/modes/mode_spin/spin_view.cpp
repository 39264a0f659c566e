#include "plugins/modes/mode_spin/spin_view.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "gpu/dispatch/edit_rotate.h"
#include "plugins/common/view_gesture.h"
#include "plugins/tools/tool_xform3d/tool_xform3d_names.h"
#include "support/utilcore/vector4.h"
#include "widgets/input_state.h"

namespace spin_view {

namespace {

using view_gesture::Point;

bool dragging = false;
view_gesture::Drag gesture;

// The transform tool's variables. Looked up again after modules are loaded
// or unloaded (Model_Variable), so an address never outlives its owner.
Model_Variable interface_var(var_names::TRANSFO_INTERFACE);
Model_Variable feedback_var(var_names::TRANSFO_FEEDBACK);
Model_Variable position_var(var_names::TRANSFO_POS);
Model_Variable sphere_var(var_names::TRANSFO_ROT);
Model_Variable radius_var(var_names::TRANSFO_DST);

// Without the transform tool there is no style, and the feedback goes to
// storage nobody shows.
struct Unshown {
  std::uint16_t kind = 0;
  Vector_4 position;
  Matrix_4x4 sphere;
  float radius = 0.0f;
} unshown;

template <class T>
T& Or(Model_Variable& variable, T& own) {
  T* p = variable.As<T>();
  return p != nullptr ? *p : own;
}

std::uint16_t Style() {
  const std::uint16_t* s = interface_var.As<std::uint16_t>();
  return s != nullptr ? *s : std::uint16_t(view_gesture::Style_Off);
}

view_gesture::Feedback Feedback() {
  return {Or(feedback_var, unshown.kind), Or(position_var, unshown.position), Or(sphere_var, unshown.sphere),
          Or(radius_var, unshown.radius)};
}

bool Accepts(const Vorlan_Window* w) {
  if (w == nullptr || Window_Is_Code(w) || (w->Class_A_Get() & 4) == 0) return false;
  Vorlan_3D_Geom* const* geom = cuda_vars::geom.Get();
  return geom != nullptr && *geom != nullptr;
}

void Redraw(Vorlan_Window* w) { (void)Fct_Redraw(REDRAW_3D_WINDOWS, w, nullptr, nullptr); }

}  // namespace

Taken Click(Vorlan_Window* w, int flags, int x, int y) {
  // Any release ends the drag, wherever it happens and whatever is held,
  // so no later motion turns the volume without a button down.
  if (flags == 0) {
    dragging = false;
    return Taken::No;
  }
  // With Control held the press belongs to the transform tool: it turns
  // the view, not the volume.
  if (!Accepts(w) || getkey(0x11) != 0) return Taken::No;
  Point p;
  if (!view_gesture::Normalise(*w, float(x), float(y), &p)) return Taken::No;
  if (Rotate_Intersect(w) == 1) {
    dragging = true;
  } else if (!dragging) {
    return Taken::No;
  }
  gesture.Press(*w, Style(), flags & 0xF0, p, Feedback());
  Redraw(w);
  return Taken::Yes;
}

Taken Motion(Vorlan_Window* w, int flags, int x, int y, Matrix_4x4& drag) {
  if (!Accepts(w) || !dragging || flags == 0) return Taken::No;
  Point p;
  if (!view_gesture::Normalise(*w, float(x), float(y), &p)) return Taken::No;
  const std::uint16_t style = Style();
  if (gesture.Move(style, p, w->View_Extent, drag, Feedback())) {
    (void)Fct_Update(UPDATE_VIEW_CHANGED, w, nullptr, nullptr);
    Redraw(w);
    return Taken::Dragged;
  }
  // A patient-style motion with no horizontal part changes nothing.
  return style == view_gesture::Style_Patient ? Taken::Yes : Taken::Dragged;
}

void End_Drag() { dragging = false; }

namespace {

struct Quad {
  Vector_4 corner[4];
  float key = 0.0f;
};

}  // namespace

int Draw_Box(const Vorlan_Window* w) {
  // Read without the GPU lock: the drawing pass may hold the critical
  // region, which comes after it. A new volume while this draws misplaces
  // the box for one frame; the redraw that follows places it again.
  const std::uint16_t* res = cuda_vars::car_res.Value();
  const float* org = cuda_vars::car_org.Value();
  const float* inc = cuda_vars::car_inc.Value();
  if (w == nullptr || res == nullptr || org == nullptr || inc == nullptr) return 0;
  float low[3], high[3], mid[3];
  for (int k = 0; k < 3; ++k) {
    low[k] = org[k];
    high[k] = low[k] + float(res[k]) * inc[k];
    mid[k] = low[k] + float(res[k]) * 0.5f * inc[k];
  }
  // Each mid-plane (axis k at the centre) in four quadrants about the
  // centre: the centre, an edge's middle, the plane's corner, the other
  // edge's middle.
  Quad quads[12];
  const Matrix_4x4 to_screen = w->Model_View * w->Projection;
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    for (const float a : {low[i], high[i]})
      for (const float b : {low[j], high[j]}) {
        Quad& q = quads[n++];
        float p[4][3];
        for (auto& c : p) c[0] = mid[0], c[1] = mid[1], c[2] = mid[2];
        p[1][i] = a;
        p[2][i] = a, p[2][j] = b;
        p[3][j] = b;
        q.key = -3.4e38f;
        for (int c = 0; c < 4; ++c) {
          q.corner[c] = Vector_4(p[c][0], p[c][1], p[c][2], 1.0f);
          q.key = std::max(q.key, Vector_4(p[c][0], p[c][1], p[c][2]).transform(to_screen).z);
        }
      }
  }
  // Back to front, so each translucent quad blends over the ones behind.
  std::stable_sort(quads, quads + 12, [](const Quad& a, const Quad& b) { return a.key > b.key; });

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const GLfloat cyan[4] = {0.0f, 1.0f, 1.0f, 0.3f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, cyan);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, cyan);
  for (const Quad& q : quads) {
    glBegin(GL_QUADS);
    for (const Vector_4& c : q.corner) glVertex3f(c.x, c.y, c.z);
    glEnd();
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  return 1;
}

}  // namespace spin_view
