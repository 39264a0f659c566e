// The clip rectangle of a canvas.
#include <algorithm>

#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_internal.h"

using namespace canvas_detail;

namespace {

int Clip(Canvas* canvas, int x, int y, int w, int h, bool intersect) {
  if (!Check_Drawing(canvas)) return 0;
  Canvas& c = *canvas;
  // The far corner is added as long long, so a large x + w or y + h cannot overflow.
  const Device_Rect r = Logical_Rect(c, x, y, static_cast<long long>(x) + w,
                                     static_cast<long long>(y) + h);
  // The new edges are held within the current clip when intersecting, otherwise within the whole
  // canvas.
  const long long lo_x = intersect ? c.clip_x0 : 0, hi_x = intersect ? c.clip_x1 : c.width;
  const long long lo_y = intersect ? c.clip_y0 : 0, hi_y = intersect ? c.clip_y1 : c.height;
  // A rectangle outside the bounds collapses to an empty clip: on a canvas 100 wide, columns 120
  // to 150 both become 100.
  const long long x0 = std::clamp(r.x0, lo_x, hi_x), x1 = std::clamp(r.x1, lo_x, hi_x);
  const long long y0 = std::clamp(r.y0, lo_y, hi_y), y1 = std::clamp(r.y1, lo_y, hi_y);
  c.clip_x0 = static_cast<int>(x0);
  // The end never falls below the start, which std::clamp needs when a later intersect uses these
  // values as bounds.
  c.clip_x1 = static_cast<int>(std::max(x0, x1));
  c.clip_y0 = static_cast<int>(y0);
  c.clip_y1 = static_cast<int>(std::max(y0, y1));
  return 1;
}

}  // namespace

int Canvas_Clip_Set(Canvas* canvas, int x, int y, int w, int h) {
  return Clip(canvas, x, y, w, h, false);
}

int Canvas_Clip_Intersect(Canvas* canvas, int x, int y, int w, int h) {
  return Clip(canvas, x, y, w, h, true);
}

int Canvas_Clip_Reset(Canvas* canvas) {
  if (!Check_Drawing(canvas)) return 0;
  Clip_Whole(*canvas);
  return 1;
}
