// Filled rectangles, polygons and ellipses.
#include <algorithm>
#include <vector>

#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_stroke.h"

using namespace canvas_detail;

namespace {

constexpr int Max_Polygon_Points = 65536;
// With both diameters at most 2^24, each product in the ellipse test stays within about 2^96,
// which fits in __int128.
constexpr long long Max_Ellipse_Side = 1LL << 24;

// ceil(a / b) for b > 0.
__int128 Ceil_Div(__int128 a, __int128 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// One polygon side in device coordinates, turned so that it runs down the screen. Horizontal sides
// are never stored, as they cross no row centre and would make the divisor in the crossing formula
// zero.
struct Edge {
  long long xa, ya, xb, yb;  // ya < yb
};

}  // namespace

int Canvas_Fill_Rect(Canvas* canvas, int x0, int y0, int x1, int y1, const Canvas_Brush& brush) {
  if (!Check_Drawing(canvas)) return 0;
  Canvas& c = *canvas;
  const Device_Rect r = Logical_Rect(c, x0, y0, x1, y1);
  const std::uint32_t pixel = To_Pixel(brush.color);
  const long long ya = std::max<long long>(r.y0, c.clip_y0);
  const long long yb = std::min<long long>(r.y1, c.clip_y1);
  // Only the rows are cut to the clip here; the columns are handed to Put_Span uncut.
  for (long long y = ya; y < yb; ++y) Put_Span(c, static_cast<int>(y), r.x0, r.x1, pixel, brush.mix);
  return 1;
}

int Canvas_Polygon(Canvas* canvas, const Canvas_Point* points, int count, const Canvas_Pen* pen,
                   const Canvas_Brush* brush) {
  // The pen is checked before anything is drawn, so a refused pen does not leave a filled shape
  // without its outline.
  if (!Check_Drawing(canvas) || (pen != nullptr && !Check_Pen(*pen))) return 0;
  if (count < 0 || count > Max_Polygon_Points || (count > 0 && points == nullptr)) {
    Set_Error("polygon of %d points refused (a point list of 0 to %d points is needed)", count,
              Max_Polygon_Points);
    return 0;
  }
  Canvas& c = *canvas;
  // Fewer than three points enclose no area, so the fill is skipped, but the outline below is
  // still drawn.
  if (brush != nullptr && count >= 3) {
    std::vector<Edge> edges;
    edges.reserve(static_cast<std::size_t>(count));
    long long top = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
      const Canvas_Point& p = points[i];
      const Canvas_Point& q = points[(i + 1) % count];
      long long xa = p.x, ya = Device_Y(c, p.y), xb = q.x, yb = Device_Y(c, q.y);
      if (i == 0) top = bottom = ya;
      top = std::min(top, ya);
      bottom = std::max(bottom, ya);
      if (ya == yb) continue;
      if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
      }
      edges.push_back({xa, ya, xb, yb});
    }
    const std::uint32_t pixel = To_Pixel(brush->color);
    const long long y_first = std::max<long long>(top, c.clip_y0);
    const long long y_end = std::min<long long>(bottom, c.clip_y1);
    std::vector<long long> starts;
    for (long long py = y_first; py < y_end; ++py) {
      // Rows are sampled at their centres, py + 0.5; a crossing at x starts
      // the pixels whose centres lie at or right of it.
      starts.clear();
      for (const Edge& e : edges) {
        // The upper end counts and the lower end does not. Where one side covers rows 2 to 5 and
        // the next rows 5 to 9, row 5 belongs to the second alone, so the shared vertex is not
        // counted twice and the crossings stay paired.
        if (py < e.ya || py >= e.yb) continue;
        const __int128 d = e.yb - e.ya;
        // The exact crossing is n / (2d), kept as a fraction to avoid rounding. For a side from
        // (0, 0) to (4, 4) at row 1, d = 4 and n = 12, so the crossing is 1.5; Ceil_Div(8, 8) then
        // gives pixel 1, whose centre lies at 1.5.
        const __int128 n = 2 * static_cast<__int128>(e.xa) * d +
                           static_cast<__int128>(2 * (py - e.ya) + 1) * (e.xb - e.xa);
        const __int128 s = Ceil_Div(n - d, 2 * d);
        starts.push_back(static_cast<long long>(
            std::clamp<__int128>(s, -(1LL << 40), 1LL << 40)));
      }
      std::sort(starts.begin(), starts.end());
      // Even-odd rule: after sorting, each pair of crossings bounds one inside stretch, from the
      // first start up to but not including the second.
      for (std::size_t k = 0; k + 1 < starts.size(); k += 2) {
        Put_Span(c, static_cast<int>(py), starts[k], starts[k + 1], pixel, brush->mix);
      }
    }
  }
  if (pen != nullptr && count >= 1) {
    Stroke stroke(c, *pen);
    // A single vertex has no side to draw, so it is added as one point.
    if (count == 1) {
      stroke.Add(points[0].x, Device_Y(c, points[0].y));
    }
    // The index wraps to close the shape. Two points give a line there and one back, so both end
    // pixels are drawn although a line leaves out its own end.
    for (int i = 0; count > 1 && i < count; ++i) {
      const Canvas_Point& p = points[i];
      const Canvas_Point& q = points[(i + 1) % count];
      stroke.Add_Line(p.x, Device_Y(c, p.y), q.x, Device_Y(c, q.y));
    }
    stroke.Finish();
  }
  return 1;
}

int Canvas_Ellipse(Canvas* canvas, int x0, int y0, int x1, int y1, const Canvas_Pen* pen,
                   const Canvas_Brush* brush) {
  if (!Check_Drawing(canvas)) return 0;
  Canvas& c = *canvas;
  const Device_Rect r = Logical_Rect(c, x0, y0, x1, y1);
  const long long a = r.x1 - r.x0, b = r.y1 - r.y0;  // diameters
  if (a > Max_Ellipse_Side || b > Max_Ellipse_Side) {
    Set_Error("ellipse of %lldx%lld pixels is too large", a, b);
    return 0;
  }
  // An empty ellipse counts as success, but only after the bracket check has passed.
  if (a == 0 || b == 0) return 1;
  // Centre-sampled test, doubled to stay in integers: u = 2px + 1 − (l + r).
  auto inside = [&](long long px, long long py) {
    if (px < r.x0 || px >= r.x1 || py < r.y0 || py >= r.y1) return false;
    // u and v are twice the distance from the centre. For columns 0 to 4, px = 0 gives u = -3 and
    // px = 3 gives u = 3, so the shape is symmetric.
    const __int128 u = 2 * px + 1 - (r.x0 + r.x1), v = 2 * py + 1 - (r.y0 + r.y1);
    // The ellipse equation multiplied by a²b², so nothing is divided. In a 4x4 box the corner
    // pixel gives 288 > 256 and is outside; its neighbour (1, 0) gives 160 and is inside.
    return u * u * b * b + v * v * a * a <= static_cast<__int128>(a) * a * b * b;
  };
  const std::uint32_t fill = brush != nullptr ? To_Pixel(brush->color) : 0;
  const std::uint32_t line = pen != nullptr ? To_Pixel(pen->color) : 0;
  const long long ya = std::max<long long>(r.y0, c.clip_y0), yb = std::min<long long>(r.y1, c.clip_y1);
  const long long xa = std::max<long long>(r.x0, c.clip_x0), xb = std::min<long long>(r.x1, c.clip_x1);
  for (long long py = ya; py < yb; ++py) {
    for (long long px = xa; px < xb; ++px) {
      if (!inside(px, py)) continue;
      // Neighbours are tested against the shape and not against the clip, so a clipped ellipse
      // gets no false outline along the cut.
      const bool edge = !inside(px - 1, py) || !inside(px + 1, py) || !inside(px, py - 1) ||
                        !inside(px, py + 1);
      // Each pixel is put at most once, as outline or as fill, so a mixing mode is never applied
      // twice. Without a pen, the edge pixels are filled like the rest.
      if (edge && pen != nullptr) {
        Put(c, static_cast<int>(px), static_cast<int>(py), line, pen->mix);
      } else if (brush != nullptr) {
        Put(c, static_cast<int>(px), static_cast<int>(py), fill, brush->mix);
      }
    }
  }
  return 1;
}
