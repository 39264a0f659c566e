// The gizmo pictures: a light shape with a dark rim, so they read on bright
// and dark images alike. The image spans the gizmo's [-1, 1] square, top row
// at +1, as the textured quad maps it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tools/icons/draw.h"

namespace icons {

namespace {

constexpr Colour Fill = Rgb(242, 242, 238);
constexpr Colour Rim = Rgb(25, 25, 28);

}  // namespace

void Draw_Gizmo(Picture& p, const char* arg) {
  const float half = static_cast<float>(p.width()) * 0.5f;
  const float scale = half * 0.9f;  // leaves the rim inside the square
  auto at = [&](float u, float v) { return Point{half + u * scale, half - v * scale}; };
  const float rim = half * 0.12f;
  Distance_Fn shape;
  float thickness = 0;  // half the width of a line figure; 0 for a filled one
  if (std::strcmp(arg, "arrow") == 0) {
    // The outline's triangle, inset so that the rim drawn around it stays
    // inside the square.
    const std::vector<Point> inner = {at(0.62f, -0.9f), at(0, 0.82f), at(-0.62f, -0.9f)};
    shape = [inner](float x, float y) { return Polygon_Distance(Point{x, y}, inner); };
  } else if (std::strcmp(arg, "bump") == 0) {
    const Point a = at(-0.5f, 0), b = at(0.5f, 0);
    const float r = 0.25f * scale;
    shape = [=](float x, float y) { return Segment_Distance(Point{x, y}, a, b) - r; };
  } else {
    const Point c = at(0, 0);
    const float r = 0.75f * scale;
    const Point h0 = at(-0.5f, 0), h1 = at(0.5f, 0), v0 = at(0, -0.5f), v1 = at(0, 0.5f);
    shape = [=](float x, float y) {
      const Point q{x, y};
      return std::min({std::fabs(std::hypot(x - c.x, y - c.y) - r), Segment_Distance(q, h0, h1),
                       Segment_Distance(q, v0, v1)});
    };
    thickness = half * 0.06f;
  }
  p.Paint([&](float x, float y) { return shape(x, y) - thickness - rim; }, Rim);
  p.Paint([&](float x, float y) { return shape(x, y) - thickness; }, Fill);
}

}  // namespace icons
