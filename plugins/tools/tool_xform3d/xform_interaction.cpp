// Mouse and touch interaction in 3D windows: a press starts a gesture of the
// kind its buttons and the interaction style give ($TRANSFO_FEEDBACK), a
// drag turns, shifts or zooms the window's view transform, a release ends
// it. The track ball places the pointer on a sphere in the space of the
// look-at, through the inverse projection taken at the press.
//
// Pointer positions are normalised over the window's OpenGL viewport to
// -1..1. A window never drawn in 3D has no viewport yet: its pixel size is
// used instead, and a window of no size declines the event, so no division
// by zero can put NaN into the view.
#include <cmath>
#include <cstdint>

#include "core/model/pen_touch.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/tools/tool_xform3d/xform_state.h"
#include "plugins/tools/tool_xform3d/xform_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace xform;

struct Normalised {
  float u = 0.0f;
  float v = 0.0f;
};

// Per style: the previous pointer position and the inverse projection of
// the press; the track ball's reference direction; the last touch centre.
struct Gesture_State {
  Normalised previous[4];
  Matrix_4x4 inverse[4];
  Vector_4 reference;
  Normalised touch;
};
Gesture_State G;

bool Normalise(const Vorlan_Window& w, float x, float y, Normalised* out) {
  float ox = w.Viewport_Org.x, oy = w.Viewport_Org.y;
  float dx = w.Viewport_Dim.x, dy = w.Viewport_Dim.y;
  if (!(dx > 0.0f) || !(dy > 0.0f)) {
    ox = oy = 0.0f;
    dx = w.Image_W;
    dy = w.Image_H;
  }
  if (!(dx > 0.0f) || !(dy > 0.0f)) return false;
  out->u = (x - ox) * (2.0f / dx) - 1.0f;
  out->v = (y - oy) * (2.0f / dy) - 1.0f;
  return true;
}

// The pointer on the near and far planes, mapped back; their middle.
Vector_4 Ball_Point(const Matrix_4x4& inverse, const Normalised& p) {
  const Vector_4 near_point = Vector_4(p.u, p.v, -1.0f).transform(inverse);
  const Vector_4 far_point = Vector_4(p.u, p.v, 1.0f).transform(inverse);
  Vector_4 middle = near_point;
  middle += far_point;
  middle /= 2.0f;
  return middle;
}

// Places pos on the sphere of radius $TRANSFO_DST, which grows to reach a
// pointer outside it (the point then lies in the screen plane).
void Onto_Sphere(Vector_4& pos) {
  const float r2 = pos.x * pos.x + pos.y * pos.y;
  float& radius = Radius();
  if (std::sqrt(r2) >= radius) {
    radius = std::sqrt(r2);
    pos.z = 0.0f;
  } else {
    pos.z = std::sqrt(radius * radius - r2);
  }
}

std::uint16_t Kind_Of(std::uint16_t style, int buttons, std::uint16_t unchanged) {
  if (style == Style_Patient) {
    switch (buttons) {
      case 0x10: return Kind_Turn_X;
      case 0x20: return Kind_Turn_Y;
      case 0x30: return Kind_Shift_Z;
      case 0x40: return Kind_Turn_Z;
      case 0x50: return Kind_Shift_Y;
      case 0x60: return Kind_Shift_X;
      case 0x70: return Kind_Zoom;
      default: return unchanged;
    }
  }
  switch (buttons) {
    case 0x10: return style == Style_Track ? Kind_Track_Rotate : Kind_Classic_Rotate;
    case 0x20:
    case 0x50: return Kind_Zoom;
    case 0x40: return Kind_Pan;
    default: return unchanged;
  }
}

void Press(Vorlan_Window& w, std::uint16_t style, int buttons, const Normalised& p) {
  if (style == Style_Track || style == Style_Classic) {
    G.inverse[style] = !w.Projection;
    Vector_4& pos = Position();
    pos = Ball_Point(G.inverse[style], p);
    Radius() = pos.norm();
    G.previous[style] = p;
    if (style == Style_Track) {
      G.reference = pos;
      (void)G.reference.normalise();
    }
  } else {
    G.previous[style].u = p.u;
  }
  Feedback() = Kind_Of(style, buttons, Feedback());
}

void Drag_Ball(Vorlan_Window& w, std::uint16_t style, const Normalised& d) {
  Vector_4& pos = Position();
  pos = Ball_Point(G.inverse[style], G.previous[style]);
  Matrix_4x4& sphere = Sphere();
  const float s = w.View_Extent;
  switch (Feedback()) {
    case Kind_Track_Rotate: {
      Onto_Sphere(pos);
      Vector_4 n = pos;
      (void)n.normalise();
      const Vector_4 axis = G.reference ^ n;
      float c = G.reference * n;
      c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
      G.reference = n;
      const double angle = std::acos(c);
      (void)w.View_Rotation.pivot(angle, axis, COMBINE_POST);
      (void)sphere.pivot(angle, axis, COMBINE_POST);
      break;
    }
    case Kind_Classic_Rotate:
      Onto_Sphere(pos);
      (void)w.View_Rotation.rot_x(-d.v, COMBINE_POST);
      (void)w.View_Rotation.rot_y(d.u, COMBINE_POST);
      (void)sphere.rot_x(-4.0f * d.v, COMBINE_POST);
      (void)sphere.rot_y(4.0f * d.u, COMBINE_POST);
      break;
    case Kind_Pan:
      (void)w.View_Rotation.translate(s * d.u * 0.5f, s * d.v * 0.5f, 0.0, COMBINE_POST);
      break;
    case Kind_Zoom: {
      const float f = d.u * 0.2f + 1.0f;
      (void)w.View_Rotation.scale(f, f, f, COMBINE_POST);
      break;
    }
    default:
      break;
  }
}

// The patient style follows horizontal motion only, in the object's axes.
void Drag_Patient(Vorlan_Window& w, float du) {
  Matrix_4x4& m = w.View_Rotation;
  const float step = du * w.View_Extent * 0.1f;
  switch (Feedback()) {
    case Kind_Zoom: {
      const float f = du * 0.1f + 1.0f;
      (void)m.scale(f, f, f, COMBINE_PRE);
      break;
    }
    case Kind_Turn_X: (void)m.rot_x(du, COMBINE_PRE); break;
    case Kind_Turn_Y: (void)m.rot_y(du, COMBINE_PRE); break;
    case Kind_Turn_Z: (void)m.rot_z(du, COMBINE_PRE); break;
    case Kind_Shift_X: (void)m.translate(step, 0.0, 0.0, COMBINE_PRE); break;
    case Kind_Shift_Y: (void)m.translate(0.0, step, 0.0, COMBINE_PRE); break;
    case Kind_Shift_Z: (void)m.translate(0.0, 0.0, step, COMBINE_PRE); break;
    default: break;
  }
}

}  // namespace

// [gui thread] Press and release in an image window; always 0 so that the
// event goes on to the next handlers.
VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle window, Vorlan_Window* w, int flags, int x, int y) {
  if (Flag_Trace > 5)
    Error_Fct(hwnd, Level_Trace_3, xform_texts::Trace_Click, unsigned(reinterpret_cast<std::uintptr_t>(window)),
              unsigned(reinterpret_cast<std::uintptr_t>(w)), unsigned(flags), x, y);
  if (!Is_3D(w)) return 0;
  const std::uint16_t style = Interface();
  if (style == Style_Off || style > Style_Patient) {
    // A gesture begun before the style was switched off still ends at the
    // release, so its glyph does not stay on screen.
    if (flags == 0 && Feedback() != Kind_None) {
      Feedback() = Kind_None;
      Redraw_3D(w);
    }
    return 0;
  }
  if (flags == 0) {
    Feedback() = Kind_None;
  } else {
    Normalised p;
    if (!Normalise(*w, float(x), float(y), &p)) return 0;
    Press(*w, style, flags & 0xF0, p);
  }
  Redraw_3D(w);
  return 0;
}

// [gui thread] A drag in an image window; always 0.
VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window* w, int flags, int x, int y) {
  if (!Is_3D(w) || flags == 0) return 0;
  const std::uint16_t style = Interface();
  if (style == Style_Off || style > Style_Patient || Feedback() == Kind_None) return 0;
  Normalised p;
  if (!Normalise(*w, float(x), float(y), &p)) return 0;
  Normalised& previous = G.previous[style];
  const Normalised d{p.u - previous.u, p.v - previous.v};
  if (style == Style_Patient) {
    previous.u = p.u;
    if (d.u == 0.0f) return 0;
    Drag_Patient(*w, d.u);
  } else {
    previous = p;
    Drag_Ball(*w, style, d);
  }
  View_Changed(w);
  return 0;
}

// [gui thread] A touch pinch: a pan by the move of the touch centre, then a
// zoom by the pinch's scale factor.
VORLAN_PLUGIN_ENTRY int Ima_Gesture(Win_Handle, Vorlan_Window* w, int, void* gesture) {
  if (w == nullptr || Window_Is_Code(w) || gesture == nullptr) return 0;
  const auto* g = static_cast<const Touch_Gesture*>(gesture);
  Normalised p;
  // A record that could not come from two fingers (no finite centre, a scale
  // that would flatten or mirror the view) is declined.
  if (!(g->scale > 0.0f) || !std::isfinite(g->scale) || !std::isfinite(g->centre_x) || !std::isfinite(g->centre_y) ||
      !Normalise(*w, g->centre_x, g->centre_y, &p))
    return 0;
  Feedback() = Kind_Pan;
  const Normalised d{p.u - G.touch.u, p.v - G.touch.v};
  G.touch = p;
  const float s = w->View_Extent;
  (void)w->View_Rotation.translate(s * d.u * 0.5f, s * d.v * 0.5f, 0.0, COMBINE_POST);
  (void)w->View_Rotation.scale(g->scale, g->scale, g->scale, COMBINE_POST);
  View_Changed(w);
  return 1;
}
