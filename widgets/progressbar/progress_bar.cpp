// The two bar painters: the sphere-shaded pill and the bouncing ball.
#include <cmath>

#include "widgets/progressbar/progress.h"

namespace {

// Brightness of a sphere lit from the upper left at (u, v) of the unit disc,
// clamped so that the darkest part stays visible.
int Shade_Value(float s) {
  if (!(s >= 21.0f)) return 20;  // NaN included
  if (s > 254.0f) return 255;
  return static_cast<int>(s);
}

int Cap_Shade(float u, float v) {
  const float inside = 1.0f - (u * u + v * v);
  const float s = (std::sqrt(inside < 0.0f ? 0.0f : inside) * 0.667f + (v * 0.333f - u * 0.667f)) * 255.0f;
  return Shade_Value(std::trunc(s));
}

int Body_Shade(float u) {
  const float inside = 1.0f - u * u;
  const float s = (std::sqrt(inside < 0.0f ? 0.0f : inside) * 0.667f - u * 0.667f) * 255.0f;
  return Shade_Value(std::trunc(s));
}

void Dot(int x, int y, std::uint32_t color) {
  Current_Color = color;
  Z_Line(x, y, x + 1, y);
}

// The disc of radius r centred on column c, columns j0..j1, shifted by dx0.
template <typename Color_Of>
void Disc(const Boxs& box, int j0, int j1, int shift, Color_Of color_of) {
  const int h = box.H;
  const int c = h / 2;
  const int r = (h - 4) / 2;
  if (r <= 0) return;
  for (int i = 3; i <= h - 3; ++i) {
    for (int j = j0; j <= j1; ++j) {
      const int dx = c - j;
      const int dy = c - i;
      if (dx * dx + dy * dy >= r * r) continue;
      const int s = Cap_Shade(static_cast<float>(dy) / static_cast<float>(r), static_cast<float>(dx) / static_cast<float>(r));
      Dot(box.X + j + shift, box.Y + i, color_of(s));
    }
  }
}

}  // namespace

void Progress_Bar_Redraw(Boxs* box, int value, int total) {
  if (box == nullptr || box->Window == nullptr) return;
  Z_Bracket bracket(box->Window);
  if (!bracket.ok()) return;
  const int h = box->H;
  const int c = h / 2;
  const int r = (h - 4) / 2;
  const int k = r + 2;
  const int room = box->W - 2 * k;
  int length = 0;
  if (total != 0) {
    const float f = static_cast<float>(room) * static_cast<float>(value) / static_cast<float>(total);
    // Values outside 0..total would paint past the box.
    length = f > static_cast<float>(room) ? room : (f > 0.0f ? static_cast<int>(f) : 0);
    if (length < 0) length = 0;
  }
  auto yellow = [](int s) { return Tools_Rgb(s, s, 0); };
  Disc(*box, 2, k - 1, 0, yellow);
  if (r > 0) {
    for (int i = 3; i <= h - 3; ++i) {
      Current_Color = yellow(Body_Shade(static_cast<float>(c - i) / static_cast<float>(r)));
      Z_Line(box->X + k, box->Y + i, box->X + k + length, box->Y + i);
    }
  }
  Current_Color = box->Color.get();
  Z_Fill(box->X + length + k, box->Y + box->Border, box->X + box->W - box->Border, box->Y + box->H - box->Border - 1);
  Disc(*box, k, h - 3, length, yellow);
}

void Progress_Bar_PingPong(Boxs* box, int position, int width) {
  if (box == nullptr || box->Window == nullptr) return;
  Z_Bracket bracket(box->Window);
  if (!bracket.ok()) return;
  const int r = (box->H - 4) / 2;
  int shift = 0;
  if (width != 0) {
    float f = static_cast<float>(box->W - (2 * r + 4)) * static_cast<float>(position) / static_cast<float>(width);
    if (!(f > -1.0e6f)) f = -1.0e6f;  // far outside the box either way; keeps the cast defined
    if (f > 1.0e6f) f = 1.0e6f;
    shift = static_cast<int>(f);
  }
  Disc(*box, 2, box->H - 3, shift, [](int s) { return Tools_Rgb(s, 0, 0); });
}
