// The two pictures of the splash: the program's wordmark and the maker's
// logo. The splash drops every texel whose red is 255, so the background is
// left transparent (it becomes white, the colour of the splash square) and
// every colour drawn here keeps red below 255.
#include <cmath>

#include "tools/icons/draw.h"
#include "tools/icons/glyphs.h"

namespace icons {

namespace {

constexpr Colour Ink = Rgb(30, 55, 95);
constexpr Colour Accent = Rgb(40, 140, 150);
constexpr Colour Rust = Rgb(165, 85, 45);
constexpr Colour Graphite = Rgb(55, 60, 68);
constexpr Colour Paper = Rgb(255, 255, 255);

float Disc(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

}  // namespace

void Draw_Title(Picture& p, const char* /*arg*/) {
  const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
  const char* text = "VORLAN";
  // Letters are placed by their centre lines: the spacing includes the
  // stroke's own width.
  const float cap = h * 0.55f, stroke = cap * 0.17f;
  const float tracking = 0.17f + 0.14f;
  const float width = Stroke_Text_Width(text, tracking) * cap;
  const float x = (w - width) * 0.5f, baseline = h * 0.68f;
  Paint_Stroke_Text(p, text, x, baseline, cap, stroke, tracking, Ink);
  // A focus dot in the O, and a short rule under the word.
  const float ox = x + (0.64f + tracking + 0.42f) * cap, oy = baseline - 0.5f * cap;
  p.Paint([&](float px, float py) { return Disc(px, py, ox, oy, cap * 0.12f); }, Accent);
  const Point a{x + width * 0.2f, baseline + h * 0.15f}, b{x + width * 0.8f, baseline + h * 0.15f};
  p.Paint([&](float px, float py) { return Segment_Distance(Point{px, py}, a, b) - h * 0.02f; }, Accent);
}

void Draw_Maker_Logo(Picture& p, const char* /*arg*/) {
  const float h = static_cast<float>(p.height());
  // The emblem: a kestrel hovering, wings spread, cut out of a disc.
  const float cx = h * 0.53f, cy = h * 0.5f, r = h * 0.36f;
  p.Paint([&](float px, float py) { return Disc(px, py, cx, cy, r); }, Rust);
  const float u = r / 38.0f;
  const std::vector<Point> wings = {{cx - 28 * u, cy - 8 * u}, {cx, cy + 8 * u},  {cx + 28 * u, cy - 8 * u},
                                    {cx + 28 * u, cy + 2 * u}, {cx, cy + 20 * u}, {cx - 28 * u, cy + 2 * u}};
  p.Paint([&](float px, float py) { return Polygon_Distance(Point{px, py}, wings); }, Paper);
  const std::vector<Point> head = {
      {cx, cy - 20 * u}, {cx + 6 * u, cy - 13 * u}, {cx, cy - 6 * u}, {cx - 6 * u, cy - 13 * u}};
  p.Paint([&](float px, float py) { return Polygon_Distance(Point{px, py}, head); }, Paper);
  // The name, filling the rest of the width.
  const char* text = "KESTROVANE";
  const float tracking = 0.15f + 0.15f;
  const float left = cx + r + h * 0.14f, right = static_cast<float>(p.width()) - h * 0.12f;
  const float cap = std::fmin((right - left) / Stroke_Text_Width(text, tracking), h * 0.4f);
  const float width = Stroke_Text_Width(text, tracking) * cap;
  Paint_Stroke_Text(p, text, left + (right - left - width) * 0.5f, cy + cap * 0.5f, cap, cap * 0.15f, tracking,
                    Graphite);
}

}  // namespace icons
