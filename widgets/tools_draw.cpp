// Drawing steps of the widget base: fills, bevelled frames, outlines and the
// scroll arrows. Every method runs one bracket of its own on its window.
#include <cstdint>

#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "widgets/tools.h"
#include "widgets/tools_internal.h"

namespace {

// The canvas takes colour words without alpha.
Canvas_Color Rgb_Of(std::uint32_t color) { return color & 0x00FFFFFFu; }

// Z_DC is read only by the thread that holds the lock, that is, one whose
// bracket is open.
bool In_Bracket() { return Canvas_Current() != nullptr && Canvas_Current() == Z_DC; }

}  // namespace

// Draws the widget's fills, bevels, outlines and arrows in two layers. The Tools methods open a
// Z_Bracket, give up if it is not ok, set Current_Color where a helper reads it, and call the Z_
// helpers. Those draw on Z_DC and return 0 without drawing when the calling thread has no bracket
// open on it. Current_Color is shared and keeps its last value, so a drawing step has to set it
// first. Colour words here hold red in the low byte; their alpha is dropped before they reach the
// canvas.
std::uint32_t tools_internal::Shade(const Colors& c, int delta) {
  return Clamp_Channel(c.R + delta) | (Clamp_Channel(c.G + delta) << 8) | (Clamp_Channel(c.B + delta) << 16) |
         (Clamp_Channel(c.A) << 24);
}

int Z_Fill(int x0, int y0, int x1, int y1) { return Z_Fill_Color(x0, y0, x1, y1, Current_Color); }

// Takes its colour as an argument and leaves Current_Color as it was.
int Z_Fill_Color(int x0, int y0, int x1, int y1, std::uint32_t color) {
  if (!In_Bracket()) return 0;
  Canvas_Brush brush;
  brush.color = Rgb_Of(color);
  return Canvas_Fill_Rect(Z_DC, x0, y0, x1, y1, brush);
}

int Z_Line(int x0, int y0, int x1, int y1) {
  if (!In_Bracket()) return 0;
  Canvas_Pen pen;
  pen.color = Rgb_Of(Current_Color);
  return Canvas_Line(Z_DC, x0, y0, x1, y1, pen);
}

int Z_Polyline(const int* xs, const int* ys, int count) {
  // The count must fit the fixed array below; a longer line is refused whole, not cut off at 64
  // points.
  if (!In_Bracket() || count < 0 || count > 64) return 0;
  Canvas_Point points[64];
  for (int i = 0; i < count; ++i) points[i] = Canvas_Point{xs[i], ys[i]};
  Canvas_Pen pen;
  pen.color = Rgb_Of(Current_Color);
  return Canvas_Polyline(Z_DC, points, count, pen);
}

int Z_Polygon(const int* xs, const int* ys, int count) {
  if (!In_Bracket() || count < 0 || count > 64) return 0;
  Canvas_Point points[64];
  for (int i = 0; i < count; ++i) points[i] = Canvas_Point{xs[i], ys[i]};
  Canvas_Pen pen;
  pen.color = Rgb_Of(Current_Color);
  // Pen and brush share one colour, so the edge does not stand out from the inside.
  Canvas_Brush brush;
  brush.color = Rgb_Of(Current_Color);
  return Canvas_Polygon(Z_DC, points, count, &pen, &brush);
}

int Z_Rectangle_Outline(int x0, int y0, int x1, int y1) {
  // Five points for four corners: the last repeats the first to close the outline.
  const int xs[5] = {x0, x0, x1, x1, x0};
  const int ys[5] = {y1, y0, y0, y1, y1};
  return Z_Polyline(xs, ys, 5);
}

int Z_Blit(const std::uint32_t* pixels, int bitmap_w, int bitmap_h, int x, int y, int w, int h, int src_x,
           int src_y, int start_scan, int scan_lines) {
  if (!In_Bracket() || pixels == nullptr || bitmap_w <= 0 || bitmap_h <= 0) return 0;
  Canvas_Bitmap bitmap;
  bitmap.pixels = pixels;
  bitmap.width = bitmap_w;
  bitmap.height = bitmap_h;
  // Widened before multiplying, so that a large bitmap does not overflow int. The caller's array
  // must hold this many pixels.
  bitmap.count = static_cast<std::size_t>(bitmap_w) * static_cast<std::size_t>(bitmap_h);
  return Canvas_Blit(Z_DC, x, y, w, h, bitmap, src_x, src_y, start_scan, scan_lines);
}

// ---------------------------------------------------------------------------

void Tools::Clear() {
  Check_Init("Tools::Clear");
  if (W <= 0 || H <= 0) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  Current_Color = Color.get();
  Z_Fill(X, Y - 1, X + W + 1, Y + H);
}

// Uses c for this fill only and leaves the widget's Color alone. The last y passed is one more
// than in the plain Clear.
void Tools::Clear(const Colors& c) {
  Check_Init("Tools::Clear");
  if (W <= 0 || H <= 0) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  Current_Color = c.get();
  Z_Fill(X, Y - 1, X + W + 1, Y + H + 1);
}

// Either the widget's own Flags or the flags argument can suppress the fill. The corners arrive as
// x0, x1, y0, y1, while Z_Fill takes x0, y0, x1, y1.
void Tools::Fill(std::uint32_t flags, short x0, short x1, short y0, short y1) {
  if ((Flags & Tools_No_Frame) != 0 || (flags & Tools_Transparent) != 0) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  Current_Color = Color.get();
  Z_Fill(x0, y0, x1, y1);
}

namespace {

// Unlike Fill, this has no transparent flag to test; only the widget's own Flags can stop it.
void Fill_Light(Tools& t, std::uint32_t color, short x0, short x1, short y0, short y1) {
  if ((t.Flags & Tools_No_Frame) != 0) return;
  Z_Bracket bracket(t);
  if (!bracket.ok()) return;
  Current_Color = color;
  Z_Fill(x0, y0, x1, y1);
}

}  // namespace

void Tools::Fill_Blue(short x0, short x1, short y0, short y1) { Fill_Light(*this, Tools_Color_Light_Blue, x0, x1, y0, y1); }
void Tools::Fill_Green(short x0, short x1, short y0, short y1) {
  Fill_Light(*this, Tools_Color_Light_Green, x0, x1, y0, y1);
}
void Tools::Fill_Grey(short x0, short x1, short y0, short y1) { Fill_Light(*this, Tools_Color_Grey, x0, x1, y0, y1); }
void Tools::Fill_Red(short x0, short x1, short y0, short y1) { Fill_Light(*this, Tools_Color_Light_Red, x0, x1, y0, y1); }
void Tools::Fill_Yellow(short x0, short x1, short y0, short y1) {
  Fill_Light(*this, Tools_Color_Light_Yellow, x0, x1, y0, y1);
}

void Tools::Fill_Select(short selected, const std::uint32_t* bitmap, std::uint32_t flags, short inset, short x0,
                        short x1, short y0, short y1) {
  if ((flags & Tools_Transparent) != 0) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  // A bitmap takes precedence over selected, which is then not looked at. It must hold W x H
  // pixels at the widget's present size, as the buffers of Inside_3D and Icon do if W and H have
  // not changed since.
  if (bitmap != nullptr && W > 0 && H > 0) {
    // Only the part of the bitmap inside the frame shows: it lands exactly
    // on the plain fill below.
    Z_Blit(bitmap, W, H, x0 + inset, y1 - inset, x1 - x0 - 2 * inset + 1, y1 - y0 - 2 * inset + 1, inset,
           inset - 1, 0, H);
    return;
  }
  Current_Color = selected != 0 ? Tools_Color_Hover : Color.get();
  // With inset 2, x from 10 to 50 and y from 10 to 30, this fills (12, 11)-(49, 28), which is 37
  // by 17, the size the blit above passes.
  Z_Fill(x0 + inset, y0 + inset - 1, x1 - inset + 1, y1 - inset);
}

void Tools::Cadre(std::uint32_t flags, short sunken, short n, short x0, short x1, short y0, short y1) {
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  if ((flags & Tools_No_Black_Outline) == 0) {
    Current_Color = Tools_Color_Black;
    Z_Rectangle_Outline(x0, y0, x1, y1);
  }
  // Also keeps the division below from dividing by zero.
  if (n <= 0) return;
  // For n = 3 the step is 26. Raised rings then shade by 80, 54 and 28, fading inwards; sunken
  // ones lighten by 26, 52 and 78 and darken by 66, 92 and 118, growing inwards.
  const int s = 80 / n;
  for (int i = 1; i <= n; ++i) {
    int light_bottom_right;
    int light_top_left;
    if (sunken != 0) {
      light_bottom_right = i * s;
      light_top_left = -(i * s + 40);
    } else {
      const int t = 80 - (i - 1) * s;
      light_bottom_right = -t;
      light_top_left = t;
    }
    // This line follows the y0 and x1 sides of ring i, darker when raised and lighter when sunken.
    const int bx[3] = {x0 + i, x1 - i, x1 - i};
    const int by[3] = {y0 + i, y0 + i, y1 - i};
    Current_Color = tools_internal::Shade(Color, light_bottom_right);
    Z_Polyline(bx, by, 3);
    // The x0 and y1 sides come second and run one pixel further, so they decide the colour of both
    // corners shared with the line above.
    const int tx[3] = {x0 + i, x0 + i, x1 - i + 1};
    const int ty[3] = {y0 + i, y1 - i, y1 - i};
    Current_Color = tools_internal::Shade(Color, light_top_left);
    Z_Polyline(tx, ty, 3);
  }
}

// Lies one pixel inside the given corners, on the path of the first ring that Cadre draws for the
// same corners.
void Tools::Cadre_Outline(short x0, short x1, short y0, short y1) {
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  Current_Color = Tools_Color_Caption_Blue;
  Z_Rectangle_Outline(x0 + 1, y0 + 1, x1 - 1, y1 - 1);
}

// Types 0 and 1 point to low and high x, types 2 and 3 to low and high y; another type draws
// nothing. The tip lies inset pixels from its edge of the rectangle and the base size pixels from
// it.
void Tools::Arrow(short type, short inset, short size, short x, short w, short y, short h) {
  if (inset >= size) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  const std::uint32_t face = Tools_Color_Arrow_Face;
  const std::uint32_t light = Tools_Color_Arrow_Light;
  const std::uint32_t black = Tools_Color_Black;
  struct Poly {
    std::uint32_t color;
    int n;
    int xs[4];
    int ys[4];
  };
  // The face comes first and the three edge strips after it, so the strips win where they overlap.
  Poly polys[4];
  const int R = x + w;
  const int T = y + h;
  if (type == 0 || type == 1) {
    // The base is centred across the arrow and shortened by inset at both ends. With y = 0, h =
    // 20, size = 16 and inset = 4 it runs from 6 to 14, with the tip at 10.
    const int ylo = y + inset + (h - size) / 2;
    const int yhi = y + (h - size) / 2 + size - inset;
    const int ym = y + h / 2;
    if (type == 0) {
      polys[0] = {face, 3, {x + inset + 3, x + size - 1, x + size - 1, 0}, {ym, ylo + 2, yhi - 2, 0}};
      polys[1] = {light, 4, {x + inset, x + size, x + size - 1, x + inset + 3}, {ym, yhi, yhi - 2, ym}};
      polys[2] = {black, 4, {x + size, x + size, x + size - 1, x + size - 1}, {yhi, ylo, ylo + 2, yhi - 2}};
      polys[3] = {black, 4, {x + inset, x + size, x + size - 1, x + inset + 3}, {ym, ylo, ylo + 2, ym}};
    } else {
      // Mirrors type 0 by measuring from R. The base now faces low x and turns from black to
      // light, while the slanted edges keep their colours.
      polys[0] = {face, 3, {R - inset - 3, R - size + 1, R - size + 1, 0}, {ym, ylo + 2, yhi - 2, 0}};
      polys[1] = {light, 4, {R - inset, R - size, R - size + 1, R - inset - 3}, {ym, yhi, yhi - 2, ym}};
      polys[2] = {light, 4, {R - size, R - size, R - size + 1, R - size + 1}, {yhi, ylo, ylo + 2, yhi - 2}};
      polys[3] = {black, 4, {R - inset, R - size, R - size + 1, R - inset - 3}, {ym, ylo, ylo + 2, ym}};
    }
  } else if (type == 2 || type == 3) {
    const int xlo = x + inset + (w - size) / 2;
    const int xhi = x + (w - size) / 2 + size - inset;
    const int xm = x + w / 2;
    if (type == 2) {
      polys[0] = {face, 3, {xm, xlo + 2, xhi - 2, 0}, {y + inset + 3, y + size - 1, y + size - 1, 0}};
      polys[1] = {black, 4, {xm, xhi, xhi - 2, xm}, {y + inset, y + size, y + size - 1, y + inset + 3}};
      polys[2] = {light, 4, {xhi, xlo, xlo + 2, xhi - 2}, {y + size, y + size, y + size - 1, y + size - 1}};
      polys[3] = {light, 4, {xm, xlo, xlo + 2, xm}, {y + inset, y + size, y + size - 1, y + inset + 3}};
    } else {
      polys[0] = {face, 3, {xm, xlo + 2, xhi - 2, 0}, {T - inset - 3, T - size + 1, T - size + 1, 0}};
      polys[1] = {black, 4, {xm, xhi, xhi - 2, xm}, {T - inset, T - size, T - size + 1, T - inset - 3}};
      polys[2] = {light, 4, {xhi, xlo, xlo + 2, xhi - 2}, {T - size, T - size, T - size + 1, T - size + 1}};
      polys[3] = {light, 4, {xm, xlo, xlo + 2, xm}, {T - inset, T - size, T - size + 1, T - inset - 3}};
    }
  } else {
    // Leaves before the loop, since polys has not been filled in.
    return;
  }
  // A face has n = 3, so its fourth point is filler and is not read.
  for (const Poly& p : polys) {
    Current_Color = p.color;
    Z_Polygon(p.xs, p.ys, p.n);
  }
}
