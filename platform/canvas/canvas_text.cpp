// Text lines, tabbed lines and text in rectangles.
#include "platform/canvas/canvas_text.h"

#include <algorithm>

#include "platform/canvas/canvas_text_layout.h"

using namespace canvas_detail;

namespace {

// Shared checks: the font (or the stock one) and the text's length.
const Canvas_Font* Prepare(const Canvas_Font* font, const char* text, int* length) {
  const Canvas_Font* f = Resolve_Font(font);
  if (f == nullptr) return nullptr;
  *length = Text_Length(text, *length);
  // On input a negative length asks for the text up to its NUL; on return from Text_Length it
  // means the text was refused.
  return *length < 0 ? nullptr : f;
}

int Draw_Line(Canvas* canvas, const Canvas_Font* font, int x, int y, const char* text, int length,
              Canvas_Color color, Tabs tabs) {
  if (!Check_Drawing(canvas)) return 0;
  const Canvas_Font* f = Prepare(font, text, &length);
  if (f == nullptr) return 0;
  // The last argument turns '&' handling off; the extent functions pass the same value, so
  // measured and drawn widths agree.
  const Line_Layout line = Layout(*f, text, length, tabs, false);
  // y names the cell's top row: on a canvas 100 high, y = 99 gives device row 0.
  Paint(*canvas, *f, line, x, Device_Y(*canvas, y), To_Pixel(color));
  return 1;
}

}  // namespace

int Canvas_Text_Extent(const Canvas_Font* font, const char* text, int length, int* width,
                       int* height) {
  const Canvas_Font* f = Prepare(font, text, &length);
  if (f == nullptr) return 0;
  if (width == nullptr || height == nullptr) {
    Set_Error("no place for the text extent");
    return 0;
  }
  *width = static_cast<int>(Layout(*f, text, length, Tabs::Blank, false).width);
  *height = f->metrics.height;
  return 1;
}

int Canvas_Text_Tabbed_Extent(const Canvas_Font* font, const char* text, int length, int* width) {
  const Canvas_Font* f = Prepare(font, text, &length);
  if (f == nullptr) return 0;
  if (width == nullptr) {
    Set_Error("no place for the text extent");
    return 0;
  }
  *width = static_cast<int>(Layout(*f, text, length, Tabs::Stops, false).width);
  return 1;
}

int Canvas_Text_Out(Canvas* canvas, const Canvas_Font* font, int x, int y, const char* text,
                    int length, Canvas_Color color) {
  return Draw_Line(canvas, font, x, y, text, length, color, Tabs::Blank);
}

int Canvas_Text_Tabbed(Canvas* canvas, const Canvas_Font* font, int x, int y, const char* text,
                       int length, Canvas_Color color) {
  return Draw_Line(canvas, font, x, y, text, length, color, Tabs::Stops);
}

int Canvas_Text_Rect(Canvas* canvas, const Canvas_Font* font, const char* text, int length, int x0,
                     int y0, int x1, int y1, unsigned flags, Canvas_Color color) {
  if (!Check_Drawing(canvas)) return 0;
  const Canvas_Font* f = Prepare(font, text, &length);
  if (f == nullptr) return 0;
  Canvas& c = *canvas;
  // Corners may come in either order. On a canvas 100 high, y from 10 to 30 becomes device rows 69
  // up to but not including 89, so logical row 30 is inside and row 10 is not.
  const Device_Rect r = Logical_Rect(c, x0, y0, x1, y1);
  const Line_Layout line =
      Layout(*f, text, length, (flags & Canvas_Text_Expand_Tabs) ? Tabs::Stops : Tabs::Blank,
             (flags & Canvas_Text_No_Prefix) == 0);
  long long x = r.x0;
  if (flags & Canvas_Text_Right) {
    x = r.x1 - line.width;
  } else if (flags & Canvas_Text_Center) {
    x = r.x0 + (r.x1 - r.x0 - line.width) / 2;
  }
  long long top = r.y0;
  if (flags & Canvas_Text_Bottom) {
    top = r.y1 - f->metrics.height;
  } else if (flags & Canvas_Text_VCenter) {
    top = r.y0 + (r.y1 - r.y0 - f->metrics.height) / 2;
  }
  // The clip belongs to the canvas and later drawing calls rely on it, so it is narrowed for this
  // text only and put back after Paint.
  const int saved[4] = {c.clip_x0, c.clip_y0, c.clip_x1, c.clip_y1};
  if ((flags & Canvas_Text_No_Clip) == 0) {
    // The lower edge is set first and then bounds the upper one, so a rectangle outside the clip
    // gives an empty range, not a reversed one: clip 0 to 100 with a rectangle from 150 to 200
    // becomes 100 to 100. Clamping also brings the 64-bit edges into int range before the casts.
    c.clip_x0 = static_cast<int>(std::clamp<long long>(r.x0, c.clip_x0, c.clip_x1));
    c.clip_x1 = static_cast<int>(std::clamp<long long>(r.x1, c.clip_x0, c.clip_x1));
    c.clip_y0 = static_cast<int>(std::clamp<long long>(r.y0, c.clip_y0, c.clip_y1));
    c.clip_y1 = static_cast<int>(std::clamp<long long>(r.y1, c.clip_y0, c.clip_y1));
  }
  Paint(c, *f, line, x, top, To_Pixel(color));
  c.clip_x0 = saved[0];
  c.clip_y0 = saved[1];
  c.clip_x1 = saved[2];
  c.clip_y1 = saved[3];
  return 1;
}
