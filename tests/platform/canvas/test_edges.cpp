// The edge rules of the y-up mapping: which pixels a filled rectangle, a
// clip rectangle and a line cover.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_error.h"

namespace {

// Draws one shape in red on a fresh canvas, reads the pixels back and compares the set of red ones
// with the set the rule predicts. Drawing goes through a Canvas_Bracket on that same canvas. The
// canvas pointer is declared before its bracket, so the bracket closes first; Canvas_Destroy
// refuses a canvas whose bracket is still open. Logical_Pixels turns device rows, counted from the
// top, into the y-up rows the drawing calls take, and Box builds most of the expected sets. The
// last tests cover refused calls and what a resize keeps.
constexpr int W = 16, H = 12;
constexpr Canvas_Color Red = Canvas_Rgb(255, 0, 0);

struct Edges_Canvas_Deleter {
  void operator()(Canvas* c) const { (void)Canvas_Destroy(c); }
};
using Edges_Canvas_Ptr = std::unique_ptr<Canvas, Edges_Canvas_Deleter>;

// The logical pixels (y up) of the canvas that hold `color`.
std::set<std::pair<int, int>> Logical_Pixels(const Canvas* c, Canvas_Color color) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < Canvas_Height(c); ++y) {
    for (int x = 0; x < Canvas_Width(c); ++x) {
      // Canvas_Get_Pixel takes device rows, so each hit is flipped before it is stored: on a
      // canvas 12 high, device row 11 becomes logical row 0.
      if (Canvas_Get_Pixel(c, x, y) == color) out.insert({x, Canvas_Flip_Y(Canvas_Height(c), y)});
    }
  }
  return out;
}

std::set<std::pair<int, int>> Box(int x_lo, int x_hi, int y_lo, int y_hi) {  // inclusive
  std::set<std::pair<int, int>> out;
  for (int y = y_lo; y <= y_hi; ++y)
    for (int x = x_lo; x <= x_hi; ++x) out.insert({x, y});
  return out;
}

TEST(CanvasEdges, LogicalOriginIsBottomLeftPixel) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  {
    Canvas_Bracket b(c.get());
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(Canvas_Pixel(c.get(), 0, 0, {Red}), 1);
    EXPECT_EQ(Canvas_Pixel(c.get(), 3, H - 1, {Red}), 1);
  }
  // The same pixels under their device rows: logical (0, 0) is read at row 11 and logical (3, 11)
  // at row 0.
  EXPECT_EQ(Canvas_Get_Pixel(c.get(), 0, H - 1), Red);
  EXPECT_EQ(Canvas_Get_Pixel(c.get(), 3, 0), Red);
}

struct Rect_Case {
  int x0, y0, x1, y1;
  int cx_lo, cx_hi, cy_lo, cy_hi;  // covered logical pixels, inclusive
};

TEST(CanvasEdges, FilledRectangleCoversLeftToRightExclusiveAndBottomExclusiveToTop) {
  // The lower y is left out, so covering the whole canvas takes y0 = -1 and y1 = 11, which gives
  // rows 0 to 11. The last case would cover columns -5 to 1 and rows -4 to 1; the cut leaves 0 to
  // 1 both ways.
  const Rect_Case cases[] = {
      {2, 3, 6, 7, 2, 5, 4, 7},     // x0 ≤ x < x1, y0 < y ≤ y1
      {6, 7, 2, 3, 2, 5, 4, 7},     // corners in either order
      {0, -1, W, H - 1, 0, W - 1, 0, H - 1},  // the whole canvas
      {-5, -5, 2, 1, 0, 1, 0, 1},   // cut to the canvas
  };
  for (const Rect_Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << "-" << k.x1 << "," << k.y1);
    // A new canvas for each case, or red left by the case before would be counted too.
    Edges_Canvas_Ptr c(Canvas_Create(W, H));
    {
      Canvas_Bracket b(c.get());
      EXPECT_EQ(Canvas_Fill_Rect(c.get(), k.x0, k.y0, k.x1, k.y1, {Red}), 1);
    }
    EXPECT_EQ(Logical_Pixels(c.get(), Red), Box(k.cx_lo, k.cx_hi, k.cy_lo, k.cy_hi));
  }
}

TEST(CanvasEdges, EmptyRectangleDrawsNothing) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  Canvas_Bracket b(c.get());
  // Equal x leaves no column with 4 ≤ x < 4, and equal y in the next call no row with 4 < y ≤ 4.
  // Both still return 1: an empty rectangle is not an error.
  EXPECT_EQ(Canvas_Fill_Rect(c.get(), 4, 4, 4, 9, {Red}), 1);
  EXPECT_EQ(Canvas_Fill_Rect(c.get(), 4, 4, 9, 4, {Red}), 1);
  EXPECT_TRUE(Logical_Pixels(c.get(), Red).empty());
}

// A widget's hit rectangle (X, Y)–(X+W+1, Y+H+1) and its clear (X, Y−1)–
// (X+W+1, Y+H) must cover the same pixels: columns X..X+W, rows Y..Y+H.
TEST(CanvasEdges, ClearOfAWidgetCoversItsHitRectangle) {
  const int x = 3, y = 2, w = 5, h = 4;
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  {
    Canvas_Bracket b(c.get());
    // Here the fill runs from (3, 1) to (9, 6) and covers columns 3 to 8 and rows 2 to 6, so a
    // widget is w + 1 pixels wide and h + 1 high.
    EXPECT_EQ(Canvas_Fill_Rect(c.get(), x, y - 1, x + w + 1, y + h, {Red}), 1);
  }
  EXPECT_EQ(Logical_Pixels(c.get(), Red), Box(x, x + w, y, y + h));
}

TEST(CanvasEdges, ClipFollowsTheRectangleRule) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  {
    Canvas_Bracket b(c.get());
    // Corners (4, 2 + 5) and (4 + 6, 2): columns 4..9, rows 3..7.
    EXPECT_EQ(Canvas_Clip_Set(c.get(), 4, 2, 6, 5), 1);
    // The fill spans the whole canvas, so the red that is left shows the shape of the clip itself.
    EXPECT_EQ(Canvas_Fill_Rect(c.get(), 0, -1, W, H - 1, {Red}), 1);
  }
  EXPECT_EQ(Logical_Pixels(c.get(), Red), Box(4, 9, 3, 7));
}

TEST(CanvasEdges, ClipIntersectsAndResetsAndEndsWithTheBracket) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  {
    Canvas_Bracket b(c.get());
    EXPECT_EQ(Canvas_Clip_Set(c.get(), 0, 0, 8, 8), 1);
    // The first clip allows columns 0..7 and rows 1..8, this one columns 4..11 and rows 5..12;
    // what they share is columns 4..7 and rows 5..8.
    EXPECT_EQ(Canvas_Clip_Intersect(c.get(), 4, 4, 8, 8), 1);
    EXPECT_EQ(Canvas_Fill_Rect(c.get(), 0, -1, W, H - 1, {Red}), 1);
  }
  EXPECT_EQ(Logical_Pixels(c.get(), Red), Box(4, 7, 5, 8));
  {
    Canvas_Bracket b(c.get());  // a new bracket starts unclipped
    EXPECT_EQ(Canvas_Fill_Rect(c.get(), 0, -1, W, H - 1, {Red}), 1);
  }
  EXPECT_EQ(Logical_Pixels(c.get(), Red).size(), static_cast<std::size_t>(W * H));
}

struct Line_Case {
  int x0, y0, x1, y1;
  std::set<std::pair<int, int>> covered;
};

TEST(CanvasEdges, LinesCoverTheirStartAndNotTheirEnd) {
  // Direction matters because the end is the pixel left out: 2 to 6 covers columns 2..5, while 6
  // to 2 covers 3..6.
  const Line_Case cases[] = {
      {2, 5, 6, 5, Box(2, 5, 5, 5)},            // rightwards
      {6, 5, 2, 5, Box(3, 6, 5, 5)},            // leftwards
      {3, 1, 3, 4, Box(3, 3, 1, 3)},            // upwards
      {3, 4, 3, 1, Box(3, 3, 2, 4)},            // downwards
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},   // diagonal
      {5, 5, 5, 5, {}},                          // zero length
  };
  for (const Line_Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << "->" << k.x1 << "," << k.y1);
    Edges_Canvas_Ptr c(Canvas_Create(W, H));
    {
      Canvas_Bracket b(c.get());
      EXPECT_EQ(Canvas_Line(c.get(), k.x0, k.y0, k.x1, k.y1, {Red}), 1);
    }
    EXPECT_EQ(Logical_Pixels(c.get(), Red), k.covered);
  }
}

TEST(CanvasEdges, PolylineLeavesOnlyItsLastPointOut) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  const Canvas_Point pts[] = {{2, 2}, {6, 2}, {6, 6}};
  {
    Canvas_Bracket b(c.get());
    EXPECT_EQ(Canvas_Polyline(c.get(), pts, 3, {Red}), 1);
  }
  // The first segment stops before (6, 2), but the second starts there, so the corner is covered.
  // Only (6, 6) stays out, which leaves 5 + 3 = 8 pixels.
  auto expect = Box(2, 6, 2, 2);
  for (const auto& p : Box(6, 6, 3, 5)) expect.insert(p);
  EXPECT_EQ(Logical_Pixels(c.get(), Red), expect);
}

TEST(CanvasEdges, HugeLineEndsFinishAndDrawOnlyTheVisiblePart) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  {
    Canvas_Bracket b(c.get());
    // The ends lie 4,000,000,000 apart, more than a 32-bit int can hold, so the plain difference
    // of the two x values would overflow.
    EXPECT_EQ(Canvas_Line(c.get(), -2000000000, 3, 2000000000, 3, {Red}), 1);
  }
  EXPECT_EQ(Logical_Pixels(c.get(), Red), Box(0, W - 1, 3, 3));
}

TEST(CanvasEdges, DrawingNeedsTheBracketOnThatCanvas) {
  Edges_Canvas_Ptr c(Canvas_Create(W, H)), other(Canvas_Create(W, H));
  EXPECT_EQ(Canvas_Fill_Rect(c.get(), 0, 0, 4, 4, {Red}), 0);
  EXPECT_NE(std::string(Canvas_Error_Text()).find("bracket"), std::string::npos);
  {
    // An open bracket is not enough; it has to be on the canvas being drawn to.
    Canvas_Bracket b(other.get());
    EXPECT_EQ(Canvas_Line(c.get(), 0, 0, 4, 4, {Red}), 0);
  }
  EXPECT_TRUE(Logical_Pixels(c.get(), Red).empty());
}

TEST(CanvasEdges, BadSizesAndArgumentsFailCleanly) {
  EXPECT_EQ(Canvas_Create(-1, 4), nullptr);
  EXPECT_EQ(Canvas_Create(4, Canvas_Max_Side + 1), nullptr);
  // Each side is within the limit by itself; it is their product that is refused.
  EXPECT_EQ(Canvas_Create(Canvas_Max_Side, Canvas_Max_Side), nullptr);  // too many pixels
  EXPECT_NE(std::string(Canvas_Error_Text()).find("out of range"), std::string::npos);
  // Zero sides are valid, unlike negative ones: the canvas exists, and drawing on it succeeds
  // without covering a pixel.
  Edges_Canvas_Ptr empty(Canvas_Create(0, 0));
  ASSERT_NE(empty, nullptr);
  {
    Canvas_Bracket b(empty.get());
    EXPECT_EQ(Canvas_Fill_Rect(empty.get(), 0, 0, 4, 4, {Red}), 1);
  }
  Edges_Canvas_Ptr c(Canvas_Create(W, H));
  EXPECT_EQ(Canvas_Resize(c.get(), -3, 2), 0);
  EXPECT_EQ(Canvas_Width(c.get()), W);
  Canvas_Bracket b(c.get());
  EXPECT_EQ(Canvas_Polyline(c.get(), nullptr, 3, {Red}), 0);
  // The second value of the pen is its width. The bracket is open here, so the refusal comes from
  // the argument.
  EXPECT_EQ(Canvas_Line(c.get(), 0, 0, 4, 4, {Red, 100000}), 0);
  // Column W is one past the last; a read outside gives 0xFFFFFFFF, distinct from the 0 of an
  // undrawn pixel.
  EXPECT_EQ(Canvas_Get_Pixel(c.get(), W, 0), 0xFFFFFFFFu);
}

TEST(CanvasEdges, ResizeKeepsTheTopLeftPixels) {
  Edges_Canvas_Ptr c(Canvas_Create(4, 4));
  {
    Canvas_Bracket b(c.get());
    EXPECT_EQ(Canvas_Pixel(c.get(), 1, 3, {Red}), 1);  // device (1, 0)
  }
  // Pixels keep their device place, so the logical row changes with the height: device (1, 0) was
  // logical row 3 and is now row 1.
  ASSERT_EQ(Canvas_Resize(c.get(), 8, 2), 1);
  EXPECT_EQ(Canvas_Get_Pixel(c.get(), 1, 0), Red);
  EXPECT_EQ(Canvas_Get_Pixel(c.get(), 7, 1), 0u);
}

}  // namespace
