/*
 * Draws into one row-major array of float pixels. Polygons, lines and filled areas choose whole
 * pixels and pass them through Set, which is Blend at full coverage, while Paint feeds Blend
 * partial coverage worked out from a signed distance. Blend and Clear drop coordinates outside the
 * picture, so a shape may hang over the edge. Later calls lie on top of earlier ones, so call
 * order decides what shows.
 */
#include "tools/icons/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace icons {

Colour Shade(Colour c, float f) {
  auto one = [f](float v) {
    // With f = 1.5 a channel at 100 becomes 100 + 155 * 0.5 = 177.5; f = 2 reaches full white.
    const float out = f <= 1.0f ? v * f : v + (255.0f - v) * (f - 1.0f);
    return std::clamp(out, 0.0f, 255.0f);
  };
  return Colour{one(c.r), one(c.g), one(c.b)};
}

Picture::Picture(int width, int height)
    : w_(width), h_(height), px_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void Picture::Blend(int x, int y, Colour c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  const float k = std::clamp(coverage, 0.0f, 1.0f);
  if (k <= 0.0f) return;
  Pixel& p = px_[static_cast<std::size_t>(y) * w_ + x];
  // Alpha is straight, so each colour is weighted by its share and divided by the new alpha. Half
  // coverage over a half-opaque pixel gives below = 0.25 and a = 0.75: the new colour counts for
  // two thirds. The early return for k <= 0 keeps that divisor above zero.
  const float below = p.a * (1.0f - k);
  const float a = k + below;
  p.c.r = (c.r * k + p.c.r * below) / a;
  p.c.g = (c.g * k + p.c.g * below) / a;
  p.c.b = (c.b * k + p.c.b * below) / a;
  p.a = a;
}

void Picture::Clear(int x, int y) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<std::size_t>(y) * w_ + x] = Pixel{};
}

void Picture::Fill_Rect(int x0, int y0, int x1, int y1, Colour c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, y, c);
}

void Picture::Frame_Rect(int x0, int y0, int x1, int y1, Colour c) {
  Line(x0, y0, x1, y0, c);
  Line(x0, y1, x1, y1, c);
  Line(x0, y0, x0, y1, c);
  Line(x1, y0, x1, y1, c);
}

void Picture::Line(int x0, int y0, int x1, int y1, Colour c) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, c);
    if (x0 == x1 && y0 == y1) return;
    // dy is negative here. Both tests use this one value, taken before err changes, so a single
    // pass can step in x and y together for a diagonal move.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

namespace {

bool Inside(Point p, const std::vector<Point>& poly) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    // The first test holds only when the edge's ends lie on different sides of p.y, so horizontal
    // edges drop out and the division never meets b.y == a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace

void Picture::Fill_Polygon(const std::vector<Point>& points, Colour c) {
  if (points.size() < 3) return;
  Fill_Where([&](float x, float y) { return Inside(Point{x, y}, points); }, [c](float, float) { return c; });
}

void Picture::Fill_Where(const std::function<bool(float, float)>& inside,
                         const std::function<Colour(float, float)>& colour) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const float cx = x + 0.5f, cy = y + 0.5f;
      if (inside(cx, cy)) Set(x, y, colour(cx, cy));
    }
}

void Picture::Paint(const Distance_Fn& distance, Colour c, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, w_);
  y1 = std::min(y1, h_);
  // A pixel centre on the edge gets coverage 0.5, one half a pixel inside gets 1, and one half a
  // pixel outside gets 0.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Blend(x, y, c, 0.5f - distance(x + 0.5f, y + 0.5f));
}

float Segment_Distance(Point p, Point a, Point b) {
  const float bx = b.x - a.x, by = b.y - a.y;
  const float px = p.x - a.x, py = p.y - a.y;
  const float len = bx * bx + by * by;
  // Clamping t keeps the nearest point between the ends; a segment of zero length is measured as
  // the point a.
  const float t = len > 0.0f ? std::clamp((px * bx + py * by) / len, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - t * bx, py - t * by);
}

float Polygon_Distance(Point p, const std::vector<Point>& points) {
  if (points.size() < 2) return 1e9f;
  float d = 1e9f;
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
    d = std::min(d, Segment_Distance(p, points[j], points[i]));
  return Inside(p, points) ? -d : d;
}

}  // namespace icons
