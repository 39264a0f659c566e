// The class pictures: the faces of the boxes of the database graph, one per
// class title, 32 × 32 with straight alpha, a light emblem with a dark rim
// on the right of the box (the caption and the name stay on its left).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tools/icons/draw.h"

namespace icons {

namespace {

// Paints one emblem per class title from a few shared shapes. Draw_Class picks the painter by
// title, and each painter layers sheets, discs and strokes on the picture from back to front.
// Later paint covers earlier paint, so the order of calls inside a painter is part of the drawing.
// All painters use fixed coordinates for a 32 × 32 picture with y growing downwards.
constexpr Colour Rim = Rgb(40, 44, 56);
constexpr Colour Paper = Rgb(246, 244, 236);
constexpr Colour Folder = Rgb(226, 190, 96);
constexpr Colour Cool = Rgb(120, 160, 214);
constexpr Colour Warm = Rgb(214, 120, 96);

// Signed distance to a box: negative inside, 0 on the edge. For the box (4, 8) to (14, 11), the
// point (9, 9) gives max(-5, -1) = -1. Past a corner it takes the larger axis and not the
// diagonal, which keeps grown boxes square-cornered.
float Box_Distance(float x, float y, float x0, float y0, float x1, float y1) {
  const float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
  return std::max(dx, dy);
}

// A filled rectangle with a one-pixel rim, edges smoothed.
void Sheet(Picture& p, float x0, float y0, float x1, float y1, Colour fill) {
  // The rim is a box one pixel larger on each side, painted first so that the fill leaves only its
  // border showing.
  p.Paint([=](float x, float y) { return Box_Distance(x, y, x0 - 1, y0 - 1, x1 + 1, y1 + 1); }, Rim);
  p.Paint([=](float x, float y) { return Box_Distance(x, y, x0, y0, x1, y1); }, fill);
}

void Disc(Picture& p, float cx, float cy, float r, Colour fill) {
  p.Paint([=](float x, float y) { return std::hypot(x - cx, y - cy) - (r + 1); }, Rim);
  p.Paint([=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, fill);
}

// half is half the line's width. Distance to the segment rounds both ends, and no rim is added.
void Stroke(Picture& p, Point a, Point b, float half, Colour c) {
  p.Paint([=](float x, float y) { return Segment_Distance(Point{x, y}, a, b) - half; }, c);
}

void Root(Picture& p) {
  // A stack of three discs seen from the side: the database.
  for (int k = 2; k >= 0; --k) {
    // The lowest disc (top = 20) goes first, so each higher one (13, then 6) covers the upper part
    // of the one beneath it.
    const float top = 6.0f + 7.0f * static_cast<float>(k);
    Sheet(p, 6, top + 3, 26, top + 9, Shade(Cool, 0.85f));
    // An ellipse with radii 10 and 3.5. Multiplying by 3.5 turns the scaled radius back into
    // pixels; this is exact vertically and too small sideways, but it is still 0 on the outline.
    p.Paint([=](float x, float y) { return std::hypot((x - 16) / 10.0f, (y - top - 3) / 3.5f) * 3.5f - 3.5f; },
            Shade(Cool, 1.2f));
  }
}

void Study(Picture& p) {
  Sheet(p, 4, 8, 14, 11, Shade(Folder, 0.85f));
  // The body comes after the tab, so its rim covers the tab's lower edge.
  Sheet(p, 4, 11, 28, 26, Folder);
}

void Series(Picture& p) {
  for (int k = 2; k >= 0; --k) {
    // Offsets run 8, 4, 0, which leaves the front sheet at the upper left, whole.
    const float o = 4.0f * static_cast<float>(k);
    Sheet(p, 6 + o, 4 + o, 20 + o, 20 + o, Paper);
  }
}

void Acquisition(Picture& p) {
  Sheet(p, 5, 4, 22, 27, Paper);
  Disc(p, 21, 20, 7, Shade(Cool, 1.1f));
  Stroke(p, Point{21, 20}, Point{21, 15}, 0.7f, Rim);
  Stroke(p, Point{21, 20}, Point{25, 20}, 0.7f, Rim);
}

void Frame(Picture& p, bool device) {
  Sheet(p, 4, 4, 27, 27, Rgb(30, 30, 34));
  p.Fill_Where([](float x, float y) { return std::hypot(x - 15.5f, y - 15.5f) < 9.0f; },
               [](float x, float y) {
                 // Brightness falls from 1 at (13, 13), off the disc's centre. The farthest point
                 // of the disc is about 12.5 away, where v is still about 0.1, so the greys stay
                 // between about 105 and 240.
                 const float v = 1.0f - std::hypot(x - 13.0f, y - 13.0f) / 14.0f;
                 return Rgb(static_cast<int>(90 + 150 * v), static_cast<int>(90 + 150 * v), static_cast<int>(90 + 150 * v));
               });
  if (!device) return;
  Sheet(p, 19, 19, 28, 28, Rgb(60, 140, 80));
  for (int k = 0; k < 3; ++k) p.Fill_Rect(20 + 3 * k, 29, 20 + 3 * k, 30, Rim);
}

void Tree(Picture& p) {
  const Point root{8, 8}, a{8, 24}, b{24, 16}, c{24, 26};
  Stroke(p, root, a, 1.0f, Rim);
  Stroke(p, Point{8, 16}, b, 1.0f, Rim);
  // Carries the trunk on from y = 24 to 26, where the lowest branch starts.
  Stroke(p, Point{8, 16}, Point{8, 26}, 1.0f, Rim);
  Stroke(p, Point{8, 26}, c, 1.0f, Rim);
  // The discs follow the strokes to hide the line ends under them.
  Disc(p, root.x, root.y, 4, Warm);
  Disc(p, b.x, b.y, 3.5f, Cool);
  Disc(p, c.x, c.y, 3.5f, Cool);
}

void Volume(Picture& p) {
  const std::vector<Point> front = {{5, 11}, {21, 11}, {21, 27}, {5, 27}};
  const std::vector<Point> top = {{5, 11}, {11, 5}, {27, 5}, {21, 11}};
  const std::vector<Point> side = {{21, 11}, {27, 5}, {27, 21}, {21, 27}};
  // All three rims are laid down before any fill. Painting rim and fill face by face would draw
  // dark edges over faces already filled.
  for (const auto* face : {&front, &top, &side})
    p.Paint([face](float x, float y) { return Polygon_Distance(Point{x, y}, *face) - 1.0f; }, Rim);
  p.Paint([&](float x, float y) { return Polygon_Distance(Point{x, y}, front); }, Cool);
  p.Paint([&](float x, float y) { return Polygon_Distance(Point{x, y}, top); }, Shade(Cool, 1.3f));
  p.Paint([&](float x, float y) { return Polygon_Distance(Point{x, y}, side); }, Shade(Cool, 0.7f));
}

void Geometry(Picture& p) {
  const Point v[] = {{5, 26}, {16, 5}, {27, 24}, {15, 18}};
  const std::vector<Point> hull = {v[0], v[1], v[2]};
  p.Paint([&](float x, float y) { return Polygon_Distance(Point{x, y}, hull); }, Shade(Warm, 1.15f));
  // Draws the three outer edges, with % 3 closing the last one back to v[0], and a thinner spoke
  // from each corner to the inner point v[3].
  for (int i = 0; i < 3; ++i) {
    Stroke(p, v[i], v[(i + 1) % 3], 0.8f, Rim);
    Stroke(p, v[i], v[3], 0.6f, Rim);
  }
}

void Data(Picture& p) {
  Sheet(p, 4, 5, 27, 26, Paper);
  Point last{6, 20};
  for (int x = 8; x <= 26; x += 2) {
    // The curve stays between y = 9 and 23, inside the sheet.
    const Point next{static_cast<float>(x), 16.0f - 7.0f * std::sin(static_cast<float>(x) * 0.45f)};
    Stroke(p, last, next, 0.8f, Warm);
    last = next;
  }
}

}  // namespace

// Titles must match exactly, including case, and arg must not be null. Any title not listed,
// "data" among them, gets the Data picture.
void Draw_Class(Picture& p, const char* arg) {
  if (std::strcmp(arg, "Root") == 0) return Root(p);
  if (std::strcmp(arg, "Study") == 0) return Study(p);
  if (std::strcmp(arg, "Series") == 0) return Series(p);
  if (std::strcmp(arg, "Acquisition") == 0) return Acquisition(p);
  if (std::strcmp(arg, "Frame") == 0) return Frame(p, false);
  if (std::strcmp(arg, "Frame CUDA") == 0) return Frame(p, true);
  if (std::strcmp(arg, "DICOM Tree") == 0) return Tree(p);
  if (std::strcmp(arg, "Cuda_Volume") == 0) return Volume(p);
  if (std::strcmp(arg, "geom") == 0) return Geometry(p);
  Data(p);
}

}  // namespace icons
