#include "plugins/common/view_gesture.h"

#include <cmath>

namespace view_gesture {

namespace {

// The pointer on the near and far planes, mapped back; their middle.
Vector_4 Ball_Point(const Matrix_4x4& inverse, const Point& p) {
  const Vector_4 near_point = Vector_4(p.u, p.v, -1.0f).transform(inverse);
  const Vector_4 far_point = Vector_4(p.u, p.v, 1.0f).transform(inverse);
  Vector_4 middle = near_point;
  middle += far_point;
  middle /= 2.0f;
  return middle;
}

void Onto_Sphere(Vector_4& pos, float& radius) {
  const float r2 = pos.x * pos.x + pos.y * pos.y;
  if (std::sqrt(r2) >= radius) {
    radius = std::sqrt(r2);
    pos.z = 0.0f;
  } else {
    pos.z = std::sqrt(radius * radius - r2);
  }
}

// The smallest track ball: half the distance from the look-at point to the
// nearer edge of the view, on the middle plane. A press lays the ball's
// radius through the pressed point; one at the centre of the view would
// make a ball of no size, on which every drag lies in the screen plane: a
// vertical drag turned nothing and a horizontal one spun the view a quarter
// turn about the line of sight.
float Least_Radius(const Matrix_4x4& inverse) {
  const Vector_4 side = Ball_Point(inverse, Point{1.0f, 0.0f});
  const Vector_4 top = Ball_Point(inverse, Point{0.0f, 1.0f});
  const float to_side = std::sqrt(side.x * side.x + side.y * side.y);
  const float to_top = std::sqrt(top.x * top.x + top.y * top.y);
  return 0.5f * (to_side < to_top ? to_side : to_top);
}

}  // namespace

bool Normalise(const Vorlan_Window& w, float x, float y, Point* out) {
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

void Drag::Press(const Vorlan_Window& w, std::uint16_t style, int buttons, const Point& p, const Feedback& f) {
  if (!Is_Style(style)) return;
  if (style == Style_Track || style == Style_Classic) {
    inverse_[style] = !w.Projection;
    f.position = Ball_Point(inverse_[style], p);
    f.radius = f.position.norm();
    previous_[style] = p;
    if (style == Style_Track) {
      // Near the centre the pressed point lies on a ball of the least
      // size, towards the viewer, so that the drag turns the view over.
      const float least = Least_Radius(inverse_[style]);
      if (!(f.radius >= least) && least > 0.0f) {
        f.radius = least;
        Onto_Sphere(f.position, f.radius);
      }
      reference_ = f.position;
      (void)reference_.normalise();
    }
  } else {
    previous_[style].u = p.u;
  }
  f.kind = Kind_Of(style, buttons, f.kind);
}

bool Drag::Move(std::uint16_t style, const Point& p, float extent, Matrix_4x4& target, const Feedback& f) {
  if (!Is_Style(style) || f.kind == Kind_None) return false;
  Point& previous = previous_[style];
  const Point d{p.u - previous.u, p.v - previous.v};
  if (style == Style_Patient) {
    previous.u = p.u;
    if (d.u == 0.0f) return false;
    Move_Patient(d.u, extent, target, f.kind);
  } else {
    previous = p;
    Move_Ball(style, d, extent, target, f);
  }
  return true;
}

void Drag::Move_Ball(std::uint16_t style, const Point& d, float extent, Matrix_4x4& target, const Feedback& f) {
  Vector_4& pos = f.position;
  pos = Ball_Point(inverse_[style], previous_[style]);
  switch (f.kind) {
    case Kind_Track_Rotate: {
      Onto_Sphere(pos, f.radius);
      Vector_4 n = pos;
      (void)n.normalise();
      const Vector_4 axis = reference_ ^ n;
      float c = reference_ * n;
      c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
      reference_ = n;
      const double angle = std::acos(c);
      (void)target.pivot(angle, axis, COMBINE_POST);
      (void)f.sphere.pivot(angle, axis, COMBINE_POST);
      break;
    }
    case Kind_Classic_Rotate:
      Onto_Sphere(pos, f.radius);
      (void)target.rot_x(-d.v, COMBINE_POST);
      (void)target.rot_y(d.u, COMBINE_POST);
      (void)f.sphere.rot_x(-4.0f * d.v, COMBINE_POST);
      (void)f.sphere.rot_y(4.0f * d.u, COMBINE_POST);
      break;
    case Kind_Pan:
      (void)target.translate(extent * d.u * 0.5f, extent * d.v * 0.5f, 0.0, COMBINE_POST);
      break;
    case Kind_Zoom: {
      const float s = d.u * 0.2f + 1.0f;
      (void)target.scale(s, s, s, COMBINE_POST);
      break;
    }
    default:
      break;
  }
}

void Drag::Move_Patient(float du, float extent, Matrix_4x4& m, std::uint16_t kind) {
  const float step = du * extent * 0.1f;
  switch (kind) {
    case Kind_Zoom: {
      const float s = du * 0.1f + 1.0f;
      (void)m.scale(s, s, s, COMBINE_PRE);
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

}  // namespace view_gesture
