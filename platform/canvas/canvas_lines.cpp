// Pixels, lines and polylines.
#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_stroke.h"

using namespace canvas_detail;

// Turns logical positions into device pixels inside an open bracket. Single pixels go straight to
// Put and ignore the pen's width, while lines pass through a Stroke, which holds XOR pixels back
// until Finish paints them.
int Canvas_Pixel(Canvas* canvas, int x, int y, const Canvas_Pen& pen) {
  if (!Check_Drawing(canvas)) return 0;
  const long long dy = Device_Y(*canvas, y);
  // The row is tested in 64 bits, before the cast to int could wrap a far-off y into the canvas.
  if (dy >= 0 && dy < canvas->height) {
    Put(*canvas, x, static_cast<int>(dy), To_Pixel(pen.color), pen.mix);
  }
  return 1;
}

int Canvas_Line(Canvas* canvas, int x0, int y0, int x1, int y1, const Canvas_Pen& pen) {
  if (!Check_Drawing(canvas) || !Check_Pen(pen)) return 0;
  Stroke stroke(*canvas, pen);
  stroke.Add_Line(x0, Device_Y(*canvas, y0), x1, Device_Y(*canvas, y1));
  stroke.Finish();
  return 1;
}

int Canvas_Polyline(Canvas* canvas, const Canvas_Point* points, int count, const Canvas_Pen& pen) {
  if (!Check_Drawing(canvas) || !Check_Pen(pen)) return 0;
  if (count < 0 || (count > 0 && points == nullptr)) {
    Set_Error("polyline of %d points without a point list", count);
    return 0;
  }
  // One Stroke serves all segments, so XOR pixels that wide neighbouring segments share are
  // painted once. Fewer than two points draw nothing and still succeed.
  Stroke stroke(*canvas, pen);
  for (int i = 1; i < count; ++i) {
    stroke.Add_Line(points[i - 1].x, Device_Y(*canvas, points[i - 1].y), points[i].x,
                    Device_Y(*canvas, points[i].y));
  }
  stroke.Finish();
  return 1;
}
