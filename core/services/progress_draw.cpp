// Pixels of the strip, drawn straight on the strip window's canvas: the box,
// the sphere-shaded yellow bar, the red ball and the outcome fills.
#include <algorithm>
#include <cmath>

#include "core/services/progress_strip.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/window/win_surface.h"

namespace {

constexpr Canvas_Color kBoxColor = Canvas_Rgb(212, 208, 200);
constexpr Canvas_Color kBorderColor = Canvas_Rgb(128, 128, 128);
constexpr Canvas_Color kGreen = Canvas_Rgb(0, 255, 0);
constexpr Canvas_Color kYellow = Canvas_Rgb(255, 255, 0);
constexpr Canvas_Color kRed = Canvas_Rgb(255, 0, 0);
constexpr Canvas_Color kBlue = Canvas_Rgb(0, 0, 255);
constexpr Canvas_Color kGrey = Canvas_Rgb(170, 170, 170);

// The floor of 20 keeps the darkest parts from turning black, and the ceiling keeps the value
// within a colour byte.
int Shade(double value) {
  const int s = int(value * 255.0);
  return std::clamp(s, 20, 255);
}

// The shade of a point of the sphere at (u, v), both in [-1, 1].
int Sphere(double u, double v) {
  // The square root is the height of the sphere at this point; the other terms tilt the light. The
  // centre gives 0.667 * 255, cut to 170. max keeps a point outside the sphere from giving the
  // root of a negative number.
  return Shade(std::sqrt(std::max(0.0, 1.0 - (u * u + v * v))) * 0.667 + (v * 0.333 - u * 0.667));
}

// Takes both x bounds, then both y bounds, unlike Canvas_Fill_Rect, which wants them corner by
// corner.
void Fill(Canvas* c, int x0, int x1, int y0, int y1, Canvas_Color color) {
  Canvas_Fill_Rect(c, x0, y0, x1, y1, Canvas_Brush{color, Canvas_Mix::Copy});
}

void Box(Canvas* c, const Progress_Strip& s) {
  // The whole box is painted in the border colour and the face over it, so the order leaves a
  // frame s.border wide.
  Fill(c, s.x, s.x + s.w, s.y - 1, s.y + s.h - 1, kBorderColor);
  Fill(c, s.x + s.border, s.x + s.w - s.border, s.y + s.border - 1, s.y + s.h - s.border - 1, kBoxColor);
}

// The inner rectangle the outcome fills cover.
void Inner(Canvas* c, const Progress_Strip& s, Canvas_Color color) {
  const int b = s.border;
  Fill(c, s.x + b + 1, s.x + s.w - 2 * b + 2, s.y + b, s.y + s.h - 2 * b + 1, color);
}

// A disc of radius r centred at (c, c) in box cell (j, i), drawn at column
// offset `shift`; `ball` gives red only.
void Cap(Canvas* cv, const Progress_Strip& s, int j_from, int j_to, int shift, bool ball) {
  // A height of 20 gives centre 10 and radius 8. Heights under 6 give no radius and draw nothing,
  // which also avoids dividing by zero below.
  const int h = s.h, c = h / 2, r = (h - 4) / 2;
  if (r <= 0) return;
  for (int i = 3; i <= h - 3; ++i) {
    for (int j = j_from; j <= j_to; ++j) {
      const int dx = c - j, dy = c - i;
      if (dx * dx + dy * dy >= r * r) continue;
      const int shade = Sphere(double(dy) / r, double(dx) / r);
      const Canvas_Color color = ball ? Canvas_Rgb(unsigned(shade), 0, 0) : Canvas_Rgb(unsigned(shade), unsigned(shade), 0);
      Canvas_Pixel(cv, s.x + j + shift, s.y + i, Canvas_Pen{color, 1, Canvas_Mix::Copy});
    }
  }
}

void Bar(Canvas* cv, const Progress_Strip& s) {
  const int h = s.h, c = h / 2, r = (h - 4) / 2, k = r + 2;
  if (r <= 0) return;
  // With w = 200, h = 20 and value 25 of 50, k is 10 and length is 180 * 0.5 = 90. A total of 0
  // gives an empty bar.
  const int length = s.total != 0 ? int(float(s.w - 2 * k) * float(s.value) / float(s.total)) : 0;
  for (int i = 3; i <= h - 3; ++i) {
    const double u = double(c - i) / r;
    // The same formula as Sphere with v = 0, so the body of the bar meets its round ends without a
    // visible seam.
    const int shade = Shade(std::sqrt(std::max(0.0, 1.0 - u * u)) * 0.667 - u * 0.667);
    Canvas_Line(cv, s.x + k, s.y + i, s.x + k + length, s.y + i,
                Canvas_Pen{Canvas_Rgb(unsigned(shade), unsigned(shade), 0), 1, Canvas_Mix::Copy});
  }
  // Clears the track right of the bar. This must come before the right end is drawn, which lies in
  // the cleared area.
  Fill(cv, s.x + length + k, s.x + s.w - s.border, s.y + s.border, s.y + s.h - s.border - 1, kBoxColor);
  // One disc split in two: for h = 20, columns 2 to 9 stay at the left and columns 10 to 17 move
  // right by length.
  Cap(cv, s, 2, k - 1, 0, false);
  Cap(cv, s, k, h - 3, length, false);
}

void Ball(Canvas* cv, const Progress_Strip& s) {
  const int r = (s.h - 4) / 2;
  // Scales a position of 0 to s.w to the free travel: with w = 200 and radius 8, position 100
  // gives 180 * 100 / 200 = 90.
  const int offset = s.w != 0 ? int(float(s.w - (2 * r + 4)) * float(s.pingpong_pos) / float(s.w)) : 0;
  Cap(cv, s, 2, s.h - 3, offset, true);
}

Canvas_Color Kind_Color(int kind) {
  switch (kind) {
    case 1: return kGreen;
    case 2: return kYellow;
    case 3: return kRed;
    case 4: return kBlue;
    default: return kBoxColor;
  }
}

}  // namespace

// [gui thread, strip lock held]
void Progress_Strip_Draw(Progress_Strip& s) {
  Canvas* canvas = Win_Canvas(s.window);
  if (canvas == nullptr || s.w <= 0 || s.h <= 0) return;
  {
    Canvas_Bracket bracket(canvas);
    if (!bracket) return;
    // The box is repainted on each draw and covers the previous bar, ball or fill.
    Box(canvas, s);
    switch (s.view) {
      case Progress_View::None:
        break;
      case Progress_View::Bar:
        Bar(canvas, s);
        break;
      case Progress_View::Fill:
        if (s.fill_kind != 0) Inner(canvas, s, Kind_Color(s.fill_kind));
        break;
      case Progress_View::PingPong:
        if (s.total != 0) {
          Bar(canvas, s);
        } else {
          // Without a total there is no share to show, so a grey ground replaces the bar.
          Inner(canvas, s, kGrey);
        }
        // Drawn last, so the ball lies over the bar or the grey ground.
        Ball(canvas, s);
        break;
    }
  }
  // Comes after the inner block, so the bracket object is already destroyed when the surface is
  // flushed.
  Win_Flush_Surface(s.window);
}
