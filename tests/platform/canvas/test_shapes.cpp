// Polygons, ellipses, XOR drawing and bitmap copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"

namespace {

constexpr Canvas_Color Shapes_Red = Canvas_Rgb(255, 0, 0);
constexpr Canvas_Color Blue = Canvas_Rgb(0, 0, 255);

struct Shapes_Canvas_Deleter {
  void operator()(Canvas* c) const { (void)Canvas_Destroy(c); }
};
using Shapes_Canvas_Ptr = std::unique_ptr<Canvas, Shapes_Canvas_Deleter>;
using Pixels = std::set<std::pair<int, int>>;

Pixels Shapes_Logical_Pixels(const Canvas* c, Canvas_Color color) {
  Pixels out;
  for (int y = 0; y < Canvas_Height(c); ++y)
    for (int x = 0; x < Canvas_Width(c); ++x)
      if (Canvas_Get_Pixel(c, x, y) == color) out.insert({x, Canvas_Height(c) - 1 - y});
  return out;
}

Pixels Where(int w, int h, const std::function<bool(int, int)>& in) {
  Pixels out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (in(x, y)) out.insert({x, y});
  return out;
}

Shapes_Canvas_Ptr Draw(int w, int h, const std::function<void(Canvas*)>& body) {
  Shapes_Canvas_Ptr c(Canvas_Create(w, h));
  Canvas_Bracket b(c.get());
  EXPECT_TRUE(b.ok());
  body(c.get());
  return c;
}

TEST(CanvasShapes, FilledTriangleCoversThePixelsWhoseCentresLieInside) {
  // Pixel (x, y) has its centre at (x + 0.5, y − 0.5) in vertex units; the
  // left edge counts, the slanted right edge does not.
  const Canvas_Point tri[] = {{2, 2}, {10, 2}, {2, 10}};
  const Canvas_Brush brush{Shapes_Red};
  auto c = Draw(14, 14, [&](Canvas* c) { EXPECT_EQ(Canvas_Polygon(c, tri, 3, nullptr, &brush), 1); });
  EXPECT_EQ(Shapes_Logical_Pixels(c.get(), Shapes_Red),
            Where(14, 14, [](int x, int y) { return x >= 2 && y >= 3 && x + y < 12; }));
}

TEST(CanvasShapes, RectangleAsPolygonMatchesFilledRectangleAndOutlineTakesTheVertices) {
  const Canvas_Point quad[] = {{2, 3}, {9, 3}, {9, 8}, {2, 8}};
  const Canvas_Brush brush{Shapes_Red};
  auto polygon = Draw(12, 12, [&](Canvas* c) { EXPECT_EQ(Canvas_Polygon(c, quad, 4, nullptr, &brush), 1); });
  auto rect = Draw(12, 12, [&](Canvas* c) { EXPECT_EQ(Canvas_Fill_Rect(c, 2, 3, 9, 8, brush), 1); });
  EXPECT_EQ(Shapes_Logical_Pixels(polygon.get(), Shapes_Red), Shapes_Logical_Pixels(rect.get(), Shapes_Red));

  const Canvas_Pen pen{Blue};
  auto both = Draw(12, 12, [&](Canvas* c) { EXPECT_EQ(Canvas_Polygon(c, quad, 4, &pen, &brush), 1); });
  EXPECT_EQ(Shapes_Logical_Pixels(both.get(), Blue),
            Where(12, 12, [](int x, int y) {
              return x >= 2 && x <= 9 && y >= 3 && y <= 8 && (x == 2 || x == 9 || y == 3 || y == 8);
            }));
  EXPECT_EQ(Shapes_Logical_Pixels(both.get(), Shapes_Red),
            Where(12, 12, [](int x, int y) { return x >= 3 && x <= 8 && y >= 4 && y <= 7; }));
}

TEST(CanvasShapes, EllipseIsSymmetricInsideItsBoundingRectangle) {
  const Canvas_Brush brush{Shapes_Red};
  const Canvas_Pen pen{Blue};
  // A circle of radius 8 (a bounding rectangle 17 pixels across).
  auto c = Draw(20, 20, [&](Canvas* c) { EXPECT_EQ(Canvas_Ellipse(c, 1, 0, 18, 17, &pen, &brush), 1); });
  Pixels all = Shapes_Logical_Pixels(c.get(), Shapes_Red);
  const Pixels outline = Shapes_Logical_Pixels(c.get(), Blue);
  all.insert(outline.begin(), outline.end());
  for (const auto& [x, y] : all) {
    EXPECT_TRUE(x >= 1 && x <= 17 && y >= 1 && y <= 17);
    EXPECT_TRUE(all.count({18 - x, y}) && all.count({x, 18 - y}) && all.count({y, x}));
  }
  EXPECT_TRUE(outline.count({1, 9}) && outline.count({17, 9}) && outline.count({9, 1}) &&
              outline.count({9, 17}));
  EXPECT_TRUE(Shapes_Logical_Pixels(c.get(), Shapes_Red).count({9, 9}));
  EXPECT_FALSE(all.count({1, 1}));
}

TEST(CanvasShapes, XorTwiceRestoresAndWidePenFlipsEachPixelOnce) {
  Shapes_Canvas_Ptr c(Canvas_Create(12, 12));
  const Canvas_Point pts[] = {{2, 2}, {8, 2}, {8, 8}};
  const Canvas_Pen pen{Canvas_Rgb(255, 255, 255), 2, Canvas_Mix::Xor};
  Canvas_Bracket b(c.get());
  EXPECT_EQ(Canvas_Fill_Rect(c.get(), 0, -1, 12, 11, {Blue}), 1);
  EXPECT_EQ(Canvas_Polyline(c.get(), pts, 3, pen), 1);
  const Pixels flipped = Shapes_Logical_Pixels(c.get(), Canvas_Rgb(255, 255, 0));  // blue ^ white
  // Two pixels wide: the corner where the segments overlap is flipped once.
  EXPECT_TRUE(flipped.count({8, 2}) && flipped.count({9, 2}) && flipped.count({8, 1}));
  EXPECT_EQ(Shapes_Logical_Pixels(c.get(), Blue).size() + flipped.size(), 144u);
  EXPECT_EQ(Canvas_Polyline(c.get(), pts, 3, pen), 1);
  EXPECT_EQ(Shapes_Logical_Pixels(c.get(), Blue).size(), 144u);
}

// A 4 × 3 bitmap whose pixel (column k, row r from the top) carries green r
// and blue k, and an alpha byte that must be dropped.
std::vector<std::uint32_t> Test_Bitmap(int w, int h) {
  std::vector<std::uint32_t> px;
  for (int r = 0; r < h; ++r)
    for (int k = 0; k < w; ++k) px.push_back(0x7F000000u | (r + 1) << 8 | (k + 1));
  return px;
}
Canvas_Color Bitmap_Color(int k, int r) { return Canvas_Rgb(0, r + 1, k + 1); }

TEST(CanvasShapes, BlitTakesItsSourceOriginFromTheBitmapsBottomLeft) {
  const auto px = Test_Bitmap(4, 3);
  const Canvas_Bitmap bm{px.data(), px.size(), 4, 3};
  auto c = Draw(10, 10, [&](Canvas* c) { EXPECT_EQ(Canvas_Blit(c, 1, 8, 2, 2, bm, 1, 0, 0, 3), 1); });
  auto at = [&](int x, int y) { return Canvas_Get_Pixel(c.get(), x, 9 - y); };
  EXPECT_EQ(at(1, 8), Bitmap_Color(1, 1));  // top row of the copy: bitmap row 1
  EXPECT_EQ(at(2, 8), Bitmap_Color(2, 1));
  EXPECT_EQ(at(1, 7), Bitmap_Color(1, 2));  // bottom row: the bitmap's last row
  EXPECT_EQ(at(2, 7), Bitmap_Color(2, 2));
  EXPECT_EQ(at(0, 8), 0u);
  EXPECT_EQ(at(3, 8), 0u);
  EXPECT_EQ(at(1, 9), 0u);
  EXPECT_EQ(at(1, 6), 0u);
}

TEST(CanvasShapes, BlitDrawsOnlyTheGivenScanLinesAndNothingOutsideTheBitmap) {
  const auto px = Test_Bitmap(4, 3);
  const Canvas_Bitmap bm{px.data(), px.size(), 4, 3};
  // Scan line 1 from the bottom is the bitmap's middle row; the copy reaches
  // one column right of the bitmap.
  auto c = Draw(10, 10, [&](Canvas* c) { EXPECT_EQ(Canvas_Blit(c, 2, 6, 3, 3, bm, 2, 0, 1, 1), 1); });
  auto at = [&](int x, int y) { return Canvas_Get_Pixel(c.get(), x, 9 - y); };
  EXPECT_EQ(at(2, 5), Bitmap_Color(2, 1));
  EXPECT_EQ(at(3, 5), Bitmap_Color(3, 1));
  EXPECT_EQ(at(4, 5), 0u);  // column 4 does not exist
  EXPECT_EQ(at(2, 6), 0u);  // scan line 2 not given
  EXPECT_EQ(at(2, 4), 0u);  // scan line 0 not given

  const Canvas_Bitmap short_bm{px.data(), 5, 4, 3};
  Shapes_Canvas_Ptr d(Canvas_Create(4, 4));
  Canvas_Bracket b(d.get());
  EXPECT_EQ(Canvas_Blit(d.get(), 0, 3, 4, 3, short_bm, 0, 0, 0, 3), 0);
  EXPECT_EQ(Canvas_Blit(d.get(), 0, 3, -1, 3, bm, 0, 0, 0, 3), 0);
}

// The inside of a frame painted from a widget's W × H background bitmap
// (destination (x0 + i, y1 − i), size (x1 − x0 − 2i + 1) × (y1 − y0 − 2i + 1),
// source (i, i − 1)) covers the same pixels as the plain fill of that inside
// ((x0 + i, y0 + i − 1)–(x1 − i + 1, y1 − i)) and shows the bitmap's rows and
// columns i to W − i alike.
TEST(CanvasShapes, FrameInsideFromABitmapCoversWhatThePlainFillCovers) {
  const int X = 2, Y = 1, Wd = 9, Ht = 7, i = 2;
  const int x0 = X, x1 = X + Wd, y0 = Y, y1 = Y + Ht;
  std::vector<std::uint32_t> px;
  for (int r = 0; r < Ht; ++r)
    for (int k = 0; k < Wd; ++k) px.push_back(0x00010000u | r << 8 | k);
  const Canvas_Bitmap bm{px.data(), px.size(), Wd, Ht};
  auto blit = Draw(14, 12, [&](Canvas* c) {
    EXPECT_EQ(Canvas_Fill_Rect(c, 0, -1, 14, 11, {Canvas_Rgb(9, 9, 9)}), 1);
    EXPECT_EQ(Canvas_Blit(c, x0 + i, y1 - i, x1 - x0 - 2 * i + 1, y1 - y0 - 2 * i + 1, bm, i, i - 1, 0, Ht), 1);
  });
  auto fill = Draw(14, 12, [&](Canvas* c) {
    EXPECT_EQ(Canvas_Fill_Rect(c, x0 + i, y0 + i - 1, x1 - i + 1, y1 - i, {Shapes_Red}), 1);
  });
  Pixels copied;
  std::set<int> rows, cols;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) {
      const Canvas_Color v = Canvas_Get_Pixel(blit.get(), x, 11 - y);
      if (v == Canvas_Rgb(9, 9, 9)) continue;
      copied.insert({x, y});
      cols.insert(static_cast<int>(v >> 16));
      rows.insert(static_cast<int>(v >> 8 & 0xFF));
    }
  EXPECT_EQ(copied, Shapes_Logical_Pixels(fill.get(), Shapes_Red));
  EXPECT_EQ(*cols.begin(), i);
  EXPECT_EQ(*cols.rbegin(), Wd - i);
  EXPECT_EQ(*rows.begin(), i);
  EXPECT_EQ(*rows.rbegin(), Ht - i);
}

// An icon drawn with its lower-left corner at (x, y): top row at
// y + height − 1, source origin (0, 0), all scan lines.
TEST(CanvasShapes, IconLandsWithItsLowerLeftCornerOnItsPoint) {
  const auto px = Test_Bitmap(4, 3);
  const Canvas_Bitmap bm{px.data(), px.size(), 4, 3};
  auto c = Draw(10, 10, [&](Canvas* c) { EXPECT_EQ(Canvas_Blit(c, 3, 2 + 3 - 1, 4, 3, bm, 0, 0, 0, 3), 1); });
  auto at = [&](int x, int y) { return Canvas_Get_Pixel(c.get(), x, 9 - y); };
  EXPECT_EQ(at(3, 2), Bitmap_Color(0, 2));  // lower-left: bitmap's bottom row
  EXPECT_EQ(at(6, 4), Bitmap_Color(3, 0));  // upper-right: bitmap's top row
  EXPECT_EQ(at(3, 1), 0u);
  EXPECT_EQ(at(3, 5), 0u);
}

}  // namespace
