/*
 * Keeps a view as an origin, the value at the low corner of the data box, and a scale, the value
 * per pixel. An unzoomed call of Histo_View_Ranges records the full view, and the wheel and touch
 * functions use it as their limit, so one such call must come first. The zoom functions only
 * change origin and scale and set the zoomed flag; the next Histo_View_Ranges call turns them into
 * ranges to plot.
 */
#include "panels/toolbox/histo_zoom.h"

#include <algorithm>
#include <cstdlib>

#include "panels/toolbox/histo_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr int Drag_Min = 9;
constexpr double Wheel_Factor_Min = 0.1;
constexpr double Touch_Min = 0.09;
constexpr double Touch_Max = 1.1;

// Sizes are used as divisors, so an empty box counts as one pixel.
int Span(int size) { return std::max(size, 1); }

// An origin kept inside the full view for a data box of `size` pixels at
// `scale`.
double Clamp_Origin(double origin, double full_min, double full_max, int size, double scale) {
  // The largest origin that still ends the box at full_max. For a full view of 0 to 100 and 50
  // pixels at scale 1 it is 50, so an origin of 70 comes back as 50.
  const double top = full_max - double(Span(size)) * scale;
  if (origin <= full_min) return full_min;
  if (origin >= top) return top;
  return origin;
}

}  // namespace

Histo_Range Histo_Full_Range(float min, float width, int n, double max) {
  Histo_Range r;
  r.x0 = min;
  // The start of the last bin: 101 bins of width 1 from 0 give 0 to 100, then -5 to 105 with the
  // margins. A single bin gives a range without width.
  r.x1 = double(n - 1) * width + min;
  r.y0 = 0.0;
  r.y1 = max;
  const double dx = (r.x1 - r.x0) * 0.05, dy = (r.y1 - r.y0) * 0.1;
  r.x0 -= dx;
  r.x1 += dx;
  r.y0 -= dy;
  r.y1 += dy;
  return r;
}

Histo_Range Histo_View_Ranges(Histo_View* view, const Histo_Box& data, const Histo_Range& full) {
  Histo_Range r = full;
  if (view->zoomed != 0) {
    // The low ends are settled first because the high ends are measured from them.
    r.x0 = std::max(r.x0, view->x_origin);
    r.y0 = std::max(r.y0, view->y_origin);
    r.x1 = std::min(r.x1, Span(data.w) * view->x_scale + r.x0);
    r.y1 = std::min(r.y1, Span(data.h) * view->y_scale + r.y0);
    return r;
  }
  view->x_scale = (r.x1 - r.x0) / Span(data.w);
  view->y_scale = (r.y1 - r.y0) / Span(data.h);
  view->full_x_scale = view->x_scale;
  view->full_y_scale = view->y_scale;
  view->full = r;
  view->x_origin = r.x0;
  view->y_origin = r.y0;
  return r;
}

int Histo_Zoom_Rect(Histo_View* view, const Histo_Box& data, int ax, int ay, int bx, int by) {
  if (std::abs(ax - bx) <= Drag_Min || std::abs(ay - by) <= Drag_Min) return 0;
  const int r = std::max(std::min(ax, bx), data.x);
  // The origin moves by the old scale, so it must change before the scale does. With the box at x
  // 10, 200 wide, scale 0.5 and origin 0, a drag from 60 to 160 gives origin 25 and scale 0.25,
  // showing 25 to 75.
  view->x_origin += (r - data.x) * view->x_scale;
  const int t = std::max(std::min(ay, by), data.y);
  view->y_origin += (t - data.y) * view->y_scale;
  view->x_scale = view->x_scale * (std::min(std::max(ax, bx), data.x + data.w) - r) / Span(data.w);
  view->y_scale = view->y_scale * (std::min(std::max(ay, by), data.y + data.h) - t) / Span(data.h);
  view->zoomed = 1;
  Error_Fct(nullptr, Level_Trace, HISTO_TRACE_ZOOM, view->x_origin, view->y_origin, view->x_scale,
            view->y_scale);
  return 1;
}

int Histo_Zoom_Wheel(Histo_View* view, const Histo_Box& data, int steps, int x, int y) {
  // Two steps give 1.2 and three steps back 0.7.
  const double factor = std::max((steps + 10) / 10.0, Wheel_Factor_Min);
  const double x_scale = std::min(view->x_scale * factor, view->full_x_scale);
  const double y_scale = std::min(view->y_scale * factor, view->full_y_scale);
  const int u = std::clamp(x, data.x, data.x + std::max(data.w, 0)) - data.x;
  const int v = std::clamp(y, data.y, data.y + std::max(data.h, 0)) - data.y;
  // Moves the origin against the change of scale at the cursor: from scale 1 to 1.2 at pixel 50,
  // origin 0 becomes -10, and -10 + 50 · 1.2 is still 50. The clamp below may then shift that
  // value at the edges of the full view.
  view->x_origin -= (x_scale - view->x_scale) * u;
  view->y_origin -= (y_scale - view->y_scale) * v;
  view->x_origin = Clamp_Origin(view->x_origin, view->full.x0, view->full.x1, data.w, x_scale);
  view->y_origin = Clamp_Origin(view->y_origin, view->full.y0, view->full.y1, data.h, y_scale);
  view->x_scale = x_scale;
  view->y_scale = y_scale;
  view->zoomed = 1;
  return 1;
}

int Histo_Zoom_Touch(Histo_View* view, const Histo_Box& data, double dx, double dy, double sx, double sy) {
  // Written as a negated range test so that a NaN is refused too. The lower bound also keeps the
  // divisions below away from zero.
  if (!(sx >= Touch_Min && sx <= Touch_Max) || !(sy >= Touch_Min && sy <= Touch_Max)) return 0;
  view->x_origin -= view->x_scale * dx;
  view->y_origin += view->y_scale * dy;
  view->x_origin = Clamp_Origin(view->x_origin, view->full.x0, view->full.x1, data.w, view->x_scale);
  view->y_origin = Clamp_Origin(view->y_origin, view->full.y0, view->full.y1, data.h, view->y_scale);
  view->x_scale = std::min(view->x_scale / sx, view->full_x_scale);
  view->y_scale = std::min(view->y_scale / sy, view->full_y_scale);
  view->zoomed = 1;
  return 1;
}
