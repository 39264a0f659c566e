// The drawing surface of the icon tool: straight-alpha colour pixels, top
// row first, x to the right and y downwards, pixel (x, y) covering the
// square [x, x + 1) × [y, y + 1). Two kinds of drawing: hard pixels for the
// 16-pixel glyphs (placed one by one on the grid, so they stay crisp), and
// shapes given by a signed distance (negative inside, in pixels), painted
// with their edges smoothed, for the larger pictures.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace icons {

struct Colour {
  float r = 0, g = 0, b = 0;  // 0 to 255
};

constexpr Colour Rgb(int r, int g, int b) {
  return Colour{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

// A colour scaled towards black (f < 1) or white (f > 1).
Colour Shade(Colour c, float f);

struct Point {
  float x = 0, y = 0;
};

struct Pixel {
  Colour c;
  float a = 0;  // 0 transparent, 1 opaque
};

using Distance_Fn = std::function<float(float x, float y)>;

class Picture {
 public:
  Picture(int width, int height);

  int width() const { return w_; }
  int height() const { return h_; }
  const Pixel& at(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

  // `c` over the pixel with the given coverage (0 to 1); outside: nothing.
  void Blend(int x, int y, Colour c, float coverage);
  // An opaque pixel; outside: nothing.
  void Set(int x, int y, Colour c) { Blend(x, y, c, 1.0f); }
  // Makes the pixel transparent again; outside: nothing.
  void Clear(int x, int y);
  // Inclusive corners.
  void Fill_Rect(int x0, int y0, int x1, int y1, Colour c);
  void Frame_Rect(int x0, int y0, int x1, int y1, Colour c);
  // Both ends included.
  void Line(int x0, int y0, int x1, int y1, Colour c);
  // Every pixel whose centre lies inside the polygon (even-odd).
  void Fill_Polygon(const std::vector<Point>& points, Colour c);
  // Every pixel whose centre satisfies `inside`, coloured by `colour`.
  void Fill_Where(const std::function<bool(float x, float y)>& inside,
                  const std::function<Colour(float x, float y)>& colour);
  // A shape by its signed distance, edges smoothed over one pixel, within
  // the box [x0, x1) × [y0, y1) (clipped to the picture).
  void Paint(const Distance_Fn& distance, Colour c, int x0, int y0, int x1, int y1);
  void Paint(const Distance_Fn& distance, Colour c) { Paint(distance, c, 0, 0, w_, h_); }

 private:
  int w_, h_;
  std::vector<Pixel> px_;
};

// Distances used by the shapes.
float Segment_Distance(Point p, Point a, Point b);
// Signed distance to a closed polygon (negative inside, even-odd).
float Polygon_Distance(Point p, const std::vector<Point>& points);

}  // namespace icons
