// The row of a node in the database view: its origin and the hit boxes of
// the expansion glyph, the colour box and the slider, in the window plane
// (y down), all half open.
#pragma once

#include "core/model/geometry_types.h"
#include "core/view/vorlan_window.h"

class Vorlan_2D;

struct Node_Row {
  int x0 = 0, y0 = 0;  // the rectangle's minimum, truncated

  Node_Row(const Vorlan_2D* node, const Vorlan_Window* window);

  bool In_Glyph(const Point_2D& p) const {
    return p.x >= float(x0 - 2) && p.x < float(x0 + 16) && p.y >= float(y0 - 2) && p.y < float(y0 + 16);
  }
  bool In_Colour_Box(const Point_2D& p) const {
    return p.x >= float(x0 + 21) && p.x < float(x0 + 39) && p.y >= float(y0) && p.y < float(y0 + 14);
  }
  bool In_Slider(const Point_2D& p) const {
    return p.x >= float(x0 + 45) && p.x < float(x0 + 165) && p.y >= float(y0) && p.y < float(y0 + 12);
  }
  bool Meets_Colour_Box(const Region_2D& r) const {
    return r.x_min < float(x0 + 39) && float(x0 + 21) <= r.x_max && r.y_min < float(y0 + 14) &&
           float(y0) <= r.y_max;
  }
};
