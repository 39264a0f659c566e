// The thumbs of valuators and sliders, and the padlock of a locked valuator.
#include <cstdint>
#include <mutex>

#include "widgets/tools.h"
#include "widgets/tools_internal.h"

namespace {

// Grey-level padlocks, 255 background: a shackle arch over a body with a
// keyhole. Built once; never changed afterwards.
struct Padlocks {
  std::uint8_t p16[16][16];
  std::uint8_t p10[10][10];
  std::uint8_t p8[8][8];
};

template <int S>
void Build_Padlock(std::uint8_t (&img)[S][S]) {
  for (auto& row : img) {
    for (auto& v : row) v = 255;
  }
  const int body_top = S * 7 / 16;  // rows from the top
  const int margin = S / 8;
  // Body.
  for (int r = body_top; r < S; ++r) {
    for (int c = margin; c < S - margin; ++c) img[r][c] = 40;
  }
  // Shackle: two posts and a bar.
  const int sx0 = margin + S / 8;
  const int sx1 = S - margin - S / 8 - 1;
  for (int r = 1; r < body_top; ++r) {
    img[r][sx0] = 60;
    img[r][sx1] = 60;
  }
  for (int c = sx0; c <= sx1; ++c) img[0][c] = 60;
  // Keyhole.
  const int kx = S / 2 - 1;
  for (int r = body_top + (S - body_top) / 3; r < S - (S - body_top) / 4 && r < S; ++r) {
    img[r][kx] = 200;
    if (S >= 10) img[r][kx + 1] = 200;
  }
}

const Padlocks& Padlock_Images() {
  static Padlocks images;
  static std::once_flag once;
  std::call_once(once, [] {
    Build_Padlock<16>(images.p16);
    Build_Padlock<10>(images.p10);
    Build_Padlock<8>(images.p8);
  });
  return images;
}

template <int S>
void Draw_Padlock(const std::uint8_t (&img)[S][S], int left, int top) {
  for (int r = 0; r < S; ++r) {
    for (int c = 0; c < S; ++c) {
      const unsigned m = img[r][c] < 216 ? img[r][c] : 216;
      // One pixel: the fill rule covers (x, y) for (x, y-1)-(x+1, y).
      Z_Fill_Color(left + c, top - r - 1, left + c + 1, top - r, Tools_Rgb(m, m, m));
    }
  }
}

// Rows y0..y1 and columns x0..x1 inclusive as a fill.
void Fill_Box(int x0, int x1, int y0, int y1, std::uint32_t color) {
  if (x1 < x0 || y1 < y0) return;
  Z_Fill_Color(x0, y0 - 1, x1 + 1, y1, color);
}

}  // namespace

void tools_internal::Paint_Thumb(int x0, int x1, int y0, int y1, bool vertical, int groove) {
  const std::uint32_t face = Tools_Color_Arrow_Face;
  const std::uint32_t light = Tools_Color_Arrow_Light;
  const std::uint32_t black = Tools_Color_Black;
  Fill_Box(x0, x1, y0, y1, face);
  if (vertical) {
    const int g = y0 + groove;
    Fill_Box(x0 + 1, x1 - 1, g, g, light);
    Fill_Box(x0 + 1, x1 - 1, g - 1, g - 1, black);
  } else {
    const int g = x0 + groove;
    Fill_Box(g - 1, g - 1, y0 + 1, y1 - 1, light);
    Fill_Box(g, g, y0 + 1, y1 - 1, black);
  }
  // A second dark line one pixel inside the bottom and right edges.
  Fill_Box(x0 + 1, x1 - 1, y0 + 1, y0 + 1, black);
  Fill_Box(x1 - 1, x1 - 1, y0 + 1, y1 - 1, black);
  // Light from the top left.
  Fill_Box(x0, x0, y0, y1, light);
  Fill_Box(x0, x1, y1, y1, light);
  Fill_Box(x0, x1, y0, y0, black);
  Fill_Box(x1, x1, y0, y1, black);
}

void tools_internal::Paint_Locked_Thumb(int x0, int x1, int y0, int y1, int lock, int lock_x, int lock_y) {
  Fill_Box(x0, x1, y0, y1, Tools_Color_Arrow_Light);
  const Padlocks& images = Padlock_Images();
  if (lock == 16) Draw_Padlock<16>(images.p16, lock_x, lock_y);
  if (lock == 10) Draw_Padlock<10>(images.p10, lock_x, lock_y);
  if (lock == 8) Draw_Padlock<8>(images.p8, lock_x, lock_y);
  Current_Color = Tools_Color_Caption_Blue;
  Z_Rectangle_Outline(x0 + 1, y0 + 1, x1 - 1, y1 - 1);
  Fill_Box(x0, x0, y0, y1, Tools_Color_Arrow_Light);
  Fill_Box(x0, x1, y1, y1, Tools_Color_Arrow_Light);
  Fill_Box(x0, x1, y0, y0, Tools_Color_Black);
  Fill_Box(x1, x1, y0, y1, Tools_Color_Black);
}
