// The bodies, placements and layouts of the headset widgets. The quad
// tables are written out corner by corner in the order they are stored:
// the pages and the pickers rely on quad numbers (the face is quad 12, a
// tab's front quad 4), and the lit pass draws them as they stand.
#include "vr/lib/widgets/vr_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/utilcore/colour.h"
#include "support/utilcore/memory_error.h"

namespace vr_geometry {

namespace {

using S = std::int16_t;

constexpr std::uint32_t Side = Opaque(Vr_Color_Side);
constexpr std::uint32_t Yellow = Opaque(Vr_Color_Pressed);

Vr_Quad Quad(std::initializer_list<int> corners, std::array<std::int16_t, 3> n, std::uint32_t color) {
  Vr_Quad q{};
  int i = 0;
  for (int c : corners) q.v[i++] = static_cast<S>(c);
  q.n[0] = n[0];
  q.n[1] = n[1];
  q.n[2] = n[2];
  q.color = color;
  return q;
}

constexpr std::array<std::int16_t, 3> Px{100, 0, 0}, Nx{-100, 0, 0};
constexpr std::array<std::int16_t, 3> Py{0, 100, 0}, Ny{0, -100, 0};
constexpr std::array<std::int16_t, 3> Pz{0, 0, 100}, Nz{0, 0, -100};

// Floor division: the text offsets are "rounded down", also below zero.
int Floor_Half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

std::uint32_t Opaque(const Colors& c) { return Opaque(c.get()); }

std::array<std::int16_t, 3> Normal_100(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0.0 || !std::isfinite(len)) return {0, 0, 0};
  return {static_cast<S>(std::trunc(x / len * 100.0)), static_cast<S>(std::trunc(y / len * 100.0)),
          static_cast<S>(std::trunc(z / len * 100.0))};
}

std::array<Vr_Quad, 13> Box(int x, int y, int w, int h, int b, std::uint32_t face, int inner_bottom) {
  const int X0 = x, X1 = x + b, X2 = x + w - b, X3 = x + w;
  const int Y0 = y, Y1 = y + b, Y2 = y + h - b, Y3 = y + h;
  const int B = b, I = inner_bottom;
  return {{
      Quad({X1, Y1, B, X1, Y2, B, X0, Y3, B, X0, Y0, B}, Pz, Side),  // ring, left
      Quad({X1, Y2, B, X2, Y2, B, X3, Y3, B, X0, Y3, B}, Pz, Side),  // ring, top
      Quad({X2, Y2, B, X2, Y1, B, X3, Y0, B, X3, Y3, B}, Pz, Side),  // ring, right
      Quad({X2, Y1, B, X1, Y1, B, X0, Y0, B, X3, Y0, B}, Pz, Side),  // ring, bottom
      Quad({X3, Y0, 0, X3, Y0, B, X0, Y0, B, X0, Y0, 0}, Ny, Side),  // outer wall, bottom
      Quad({X3, Y3, 0, X3, Y3, B, X3, Y0, B, X3, Y0, 0}, Px, Side),  // outer wall, right
      Quad({X0, Y3, 0, X0, Y3, B, X3, Y3, B, X3, Y3, 0}, Py, Side),  // outer wall, top
      Quad({X0, Y0, 0, X0, Y0, B, X0, Y3, B, X0, Y3, 0}, Nx, Side),  // outer wall, left
      Quad({X2, Y1, B, X2, Y1, I, X1, Y1, I, X1, Y1, B}, Py, Side),  // inner wall, bottom
      Quad({X2, Y2, B, X2, Y2, I, X2, Y1, I, X2, Y1, B}, Nx, Side),  // inner wall, right
      Quad({X1, Y2, B, X1, Y2, I, X2, Y2, I, X2, Y2, B}, Ny, Side),  // inner wall, top
      Quad({X1, Y1, B, X1, Y1, I, X1, Y2, I, X1, Y2, B}, Px, Side),  // inner wall, left
      Quad({X2, Y1, 1, X2, Y2, 1, X1, Y2, 1, X1, Y1, 1}, Pz, face),  // face
  }};
}

std::array<Vr_Quad, 6> Frame(int x, int y, int w, int h, int t, std::uint32_t color) {
  const int X0 = x, X3 = x + w, Y0 = y, Y3 = y + h, T = -t;
  return {{
      Quad({X3, Y0, T, X3, Y0, 0, X0, Y0, 0, X0, Y0, T}, Ny, color),  // bottom
      Quad({X3, Y3, T, X3, Y3, 0, X3, Y0, 0, X3, Y0, T}, Px, color),  // right
      Quad({X0, Y3, T, X0, Y3, 0, X3, Y3, 0, X3, Y3, T}, Py, color),  // top
      Quad({X0, Y0, T, X0, Y0, 0, X0, Y3, 0, X0, Y3, T}, Nx, color),  // left
      Quad({X0, Y0, T, X0, Y3, T, X3, Y3, T, X3, Y0, T}, Nz, color),  // back
      Quad({X3, Y0, 0, X3, Y3, 0, X0, Y3, 0, X0, Y0, 0}, Pz, color),  // front
  }};
}

std::array<Vr_Quad, 13> Button(int x, int y, int w, int h, int b, bool pressed, bool light, std::uint32_t color) {
  std::array<Vr_Quad, 13> q = Box(x, y, w, h, b, color, 0);
  const int X1 = x + b, X2 = x + w - b, Y1 = y + b, Y2 = y + h - b, B = b, ZT = Key_Top(b, pressed);
  // The key's walls face outward while it stands up, inward once it sinks
  // below the ring.
  const int s = pressed ? -1 : 1;
  const std::array<std::int16_t, 3> bottom{0, static_cast<S>(-100 * s), 0}, right{static_cast<S>(100 * s), 0, 0};
  const std::array<std::int16_t, 3> top{0, static_cast<S>(100 * s), 0}, left{static_cast<S>(-100 * s), 0, 0};
  const std::uint32_t wall = pressed ? (light ? Side : Yellow) : color;
  q[8] = Quad({X2, Y1, B, X2, Y1, ZT, X1, Y1, ZT, X1, Y1, B}, bottom, wall);  // key wall, bottom
  q[9] = Quad({X2, Y2, B, X2, Y2, ZT, X2, Y1, ZT, X2, Y1, B}, right, wall);   // key wall, right
  q[10] = Quad({X1, Y2, B, X1, Y2, ZT, X2, Y2, ZT, X2, Y2, B}, top, wall);    // key wall, top
  q[11] = Quad({X1, Y1, B, X1, Y1, ZT, X1, Y2, ZT, X1, Y2, B}, left, wall);   // key wall, left
  q[12] = Quad({X2, Y1, ZT, X2, Y2, ZT, X1, Y2, ZT, X1, Y1, ZT}, Pz, color);  // key top
  const std::uint32_t ring = (pressed && !light) ? Yellow : Side;
  for (int i = 0; i < 8; ++i) q[i].color = ring;
  return q;
}

std::array<std::int16_t, 12> Light(int x, int y, int h, int b, int zt) {
  const int X1 = x + b, Y1 = y + b, Y2 = y + h - b;
  return {static_cast<S>(X1 + 6 * b), static_cast<S>(Y1 + 2 * b), static_cast<S>(zt),
          static_cast<S>(X1 + 6 * b), static_cast<S>(Y2 - 2 * b), static_cast<S>(zt),
          static_cast<S>(X1 + 2 * b), static_cast<S>(Y2 - 2 * b), static_cast<S>(zt),
          static_cast<S>(X1 + 2 * b), static_cast<S>(Y1 + 2 * b), static_cast<S>(zt)};
}

std::array<Vr_Quad, 5> Tab(int x, int y, int w, int h, int b, std::uint32_t color) {
  const int c = h / 4, B = -b, X = x, Y = y, W = w, H = h;
  return {{
      Quad({X, Y + H, 0, X, Y + H, B, X - c, Y, B, X - c, Y, 0}, Normal_100(-H, c, 0), color),  // left slope
      Quad({X + W, Y + H, 0, X + W, Y + H, B, X, Y + H, B, X, Y + H, 0}, Py, color),           // top side
      Quad({X + W + c, Y, 0, X + W + c, Y, B, X + W, Y + H, B, X + W, Y + H, 0}, Normal_100(H, c, 0),
           color),                                                                               // right slope
      Quad({X - c, Y, B, X, Y + H, B, X + W, Y + H, B, X + W + c, Y, B}, Nz, color),           // back
      Quad({X + W + c, Y, 0, X + W, Y + H, 0, X, Y + H, 0, X - c, Y, 0}, Pz, color),           // front
  }};
}

std::array<Vr_Quad, 14> Cursor(int x, int y, int h, int b, int half) {
  const int X1 = x + b, Y1 = y + b, Y2 = y + h - b, L = half, xc = X1 + L, zc = 2 * b, R = X1 + 2 * L;
  const int g = zc - 1;  // the groove's bottom
  const std::array<std::int16_t, 3> slope_left = Normal_100(1, 0, 1), slope_right = Normal_100(-1, 0, 1);
  return {{
      Quad({xc - 1, Y1, 0, xc - 1, Y1, zc, X1, Y1, zc, X1, Y1, 0}, Ny, Side),         // left block, bottom side
      Quad({X1, Y2, 0, X1, Y2, zc, xc - 1, Y2, zc, xc - 1, Y2, 0}, Py, Side),         // left block, top side
      Quad({X1, Y1, 0, X1, Y1, zc, X1, Y2, zc, X1, Y2, 0}, Nx, Side),                 // left block, left side
      Quad({R, Y1, 0, R, Y1, zc, xc + 1, Y1, zc, xc + 1, Y1, 0}, Ny, Side),           // right block, bottom side
      Quad({R, Y2, 0, R, Y2, zc, R, Y1, zc, R, Y1, 0}, Px, Side),                     // right block, right side
      Quad({xc + 1, Y2, 0, xc + 1, Y2, zc, R, Y2, zc, R, Y2, 0}, Py, Side),           // right block, top side
      Quad({xc, Y1, 0, xc, Y1, g, xc - 1, Y1, zc, xc - 1, Y1, 0}, Ny, Side),          // groove end, bottom, left
      Quad({xc + 1, Y1, 0, xc + 1, Y1, zc, xc, Y1, g, xc, Y1, 0}, Ny, Side),          // groove end, bottom, right
      Quad({xc - 1, Y2, 0, xc - 1, Y2, zc, xc, Y2, g, xc, Y2, 0}, Py, Side),          // groove end, top, left
      Quad({xc, Y2, 0, xc, Y2, g, xc + 1, Y2, zc, xc + 1, Y2, 0}, Py, Side),          // groove end, top, right
      Quad({xc - 1, Y1, zc, xc - 1, Y2, zc, X1, Y2, zc, X1, Y1, zc}, Pz, Side),       // left block, top
      Quad({xc, Y1, g, xc, Y2, g, xc - 1, Y2, zc, xc - 1, Y1, zc}, slope_left, Yellow),   // groove, left slope
      Quad({xc + 1, Y1, zc, xc + 1, Y2, zc, xc, Y2, g, xc, Y1, g}, slope_right, Yellow),  // groove, right slope
      Quad({R, Y1, zc, R, Y2, zc, xc + 1, Y2, zc, xc + 1, Y1, zc}, Pz, Side),         // right block, top
  }};
}

Text_Place Place_Text(const VR_Tools& t, const Text_Rule& rule, int tw, int th, int tex_w, int tex_h) {
  Text_Place p;
  if ((t.Style & TOOL_TEXT_RIGHT) != 0) {
    p.ox = t.W - tw - rule.right;
  } else if ((t.Style & TOOL_TEXT_HCENTER) != 0) {
    p.ox = Floor_Half(t.W - tw);
  } else {
    p.ox = rule.left;
  }
  if ((t.Style & TOOL_TEXT_BOTTOM) != 0) {
    p.oy = t.Bevel;
  } else if ((t.Style & TOOL_TEXT_VCENTER) != 0) {
    p.oy = Floor_Half(t.H - th);
  } else {
    p.oy = t.H - th - t.Bevel;
  }
  const int x0 = t.X + p.ox, y0 = t.Y + p.oy, x1 = x0 + tw, y1 = y0 + th, z = rule.z;
  p.quad = {static_cast<S>(x1), static_cast<S>(y0), static_cast<S>(z), static_cast<S>(x1), static_cast<S>(y1),
            static_cast<S>(z),  static_cast<S>(x0), static_cast<S>(y1), static_cast<S>(z), static_cast<S>(x0),
            static_cast<S>(y0), static_cast<S>(z)};
  const float s = tex_w > 0 ? static_cast<float>(tw) / static_cast<float>(tex_w) : 0.0f;
  const float r = tex_h > 0 ? static_cast<float>(th) / static_cast<float>(tex_h) : 0.0f;
  p.coords = {s, r, s, 0.0f, 0.0f, 0.0f, 0.0f, r};
  return p;
}

bool Text_Fits(const VR_Tools& t, int ox, int oy, int tw, int th) {
  return !((t.W - 2 * t.Bevel) - ox < tw - 4 || (t.H - 2 * t.Bevel) - oy < th - 4);
}

bool Hit(const VR_Tools& t, float u, float v, int above) {
  if (t.W <= 0 || t.H <= 0) return false;
  return static_cast<float>(t.X) < u && u <= static_cast<float>(t.X + t.W) && static_cast<float>(t.Y) < v &&
         v <= static_cast<float>(t.Y + t.H + above);
}

Scale Scale_Of(std::int32_t style, float min, float max) {
  if ((style & (TOOL_LOG10 | TOOL_LOG)) == 0) return Scale::Linear;
  const bool positive = min > 0.0f && max > 0.0f && std::isfinite(min) && std::isfinite(max);
  if (!positive) return Scale::None;
  return (style & TOOL_LOG10) != 0 ? Scale::Log10 : Scale::Ln;
}

void Value_Table(float table[Track], float min, float max, Scale scale) {
  if (scale == Scale::None) {
    for (int i = 0; i < Track; ++i) table[i] = min;
    return;
  }
  if (scale == Scale::Linear) {
    const float step = (max - min) / 1023.0f;
    table[0] = min;
    for (int i = 1; i < Track; ++i) table[i] = table[i - 1] + step;
    return;
  }
  const bool ten = scale == Scale::Log10;
  const double l0 = ten ? std::log10(double(min)) : std::log(double(min));
  const double l1 = ten ? std::log10(double(max)) : std::log(double(max));
  const double step = (l1 - l0) / 1023.0;
  for (int i = 0; i < Track; ++i) {
    const double e = step * i + l0;
    table[i] = static_cast<float>(ten ? std::pow(10.0, e) : std::exp(e));
  }
}

int Cursor_Offset(float shown, float min, float max, Scale scale, int w, int b, int half) {
  double f = 0.0;
  if (scale == Scale::Linear) {
    f = (double(shown) - min) / (double(max) - min);
  } else if (scale != Scale::None && shown > 0.0f) {
    const bool ten = scale == Scale::Log10;
    const auto lg = [ten](double v) { return ten ? std::log10(v) : std::log(v); };
    f = (lg(shown) - lg(min)) / (lg(max) - lg(min));
  }
  // An empty range divides by zero: the cursor stays at the left end.
  if (!std::isfinite(f)) f = 0.0;
  // A value outside the range (a threshold the work volume's grey levels do
  // not reach, a radius below the slider's least) keeps the block, and the
  // value printed under it, at that end of the track: beyond it they hung
  // in the air off the panel and the row showed no value.
  f = std::clamp(f, 0.0, 1.0);
  const double offset = (w - 2 * (b + half)) * f + 0.5;
  if (!(offset > -32768.0 && offset < 32768.0)) return 0;
  return static_cast<int>(offset);
}

float Pick_At(float u, int x, int w, int b) {
  const int inner = w - 2 * b;
  if (inner == 0) return 0.0f;
  float p = (u - static_cast<float>(x + b)) / static_cast<float>(inner) * 1024.0f;
  if (std::isnan(p) || p < 0.0f) p = 0.0f;
  if (p > 1023.0f) p = 1023.0f;
  return p;
}

Slot Tab_Slot(int x, int w, int h, int count, int i) {
  if (count <= 0) return {};
  const int c = h / 4, a = (w - (count + 1) * c) / count;
  return {x + (i + 1) * c + i * a, a};
}

Picker_Layout Colors_Layout(int x, int y, int w, int h, int b) {
  Picker_Layout p;
  p.frame = {x, y, w, h};
  p.swatch = {x + w - b - 82, y + b + 2, 80, h - 2 * b - 4};
  const float g = static_cast<float>(h - 2 * b - 8) / 3.0f;
  const int sx = x + b + 2, sw = w - (2 * b + 86), sh = static_cast<int>(g);
  const int y2 = y + b + 2;
  const int y1 = static_cast<int>(static_cast<float>(y2) + g + 2.0f);
  const int y0 = static_cast<int>(static_cast<float>(y1) + g + 2.0f);
  p.sliders = {Rect{sx, y0, sw, sh}, Rect{sx, y1, sw, sh}, Rect{sx, y2, sw, sh}};
  return p;
}

Hue_Layout Hues_Layout(int x, int y, int w, int h) { return {{x + w - 80, y, 80, h}, {x, y, w - 85, h}}; }

std::uint32_t* Ramp(int which, bool hls, int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  auto* pixels = static_cast<std::uint32_t*>(std::malloc(count * sizeof(std::uint32_t)));
  if (pixels == nullptr) {
    MEMORY_ERROR_MALLOC("Image", w, h);
    return nullptr;
  }
  const float l = 1.0f / static_cast<float>(w);
  for (int k = 0; k < w; ++k) {
    const float ramp = static_cast<float>(k) * 255.0f * l;
    int r = 0, g = 0, bl = 0;
    if (!hls) {
      (which == 0 ? r : which == 1 ? g : bl) = static_cast<int>(ramp);
    } else if (which == 0) {
      float fr = 0, fg = 0, fb = 0;
      HLS_to_RGB(static_cast<float>(k) * l, 0.5f, 1.0f, &fr, &fg, &fb);
      r = static_cast<int>(fr * 255.0f);
      g = static_cast<int>(fg * 255.0f);
      bl = static_cast<int>(fb * 255.0f);
    } else if (which == 1) {
      r = g = bl = static_cast<int>(ramp);
    } else {
      r = 255;
      g = bl = static_cast<int>(255.0f - ramp);
    }
    pixels[k] = Opaque(Vr_Rgb(unsigned(r), unsigned(g), unsigned(bl)));
  }
  for (int row = 1; row < h; ++row)
    for (int k = 0; k < w; ++k) pixels[static_cast<std::size_t>(row) * w + k] = pixels[k];
  return pixels;
}

}  // namespace vr_geometry
