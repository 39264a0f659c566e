// The window-split pictures of the window layout tool, 24 × 24: the image
// area as a dark screen divided into the windows of each layout.
#include <cstdlib>

#include "tools/icons/draw.h"

namespace icons {

namespace {

constexpr Colour Frame = Rgb(40, 40, 48);
constexpr Colour Screen = Rgb(70, 120, 180);
constexpr Colour Split = Rgb(235, 235, 240);

}  // namespace

void Draw_Window_Split(Picture& p, const char* arg) {
  const int layout = std::atoi(arg);  // 1 one, 2 side by side, 3 one above the other, 4 four
  const int last = p.width() - 2;
  p.Fill_Rect(1, 1, last, last, Screen);
  p.Frame_Rect(1, 1, last, last, Frame);
  const int mid = p.width() / 2 - 1;
  if (layout == 2 || layout == 4) p.Fill_Rect(mid, 2, mid + 1, last - 1, Split);
  if (layout == 3 || layout == 4) p.Fill_Rect(2, mid, last - 1, mid + 1, Split);
}

// The background tool's corner pictures: the window as a dark screen with
// the chosen corner (1 top left, 2 top right, 3 bottom left, 4 bottom right)
// lit as a square a third of its side.
void Draw_Corner(Picture& p, const char* arg) {
  const int corner = std::atoi(arg);
  const int last = p.width() - 2;
  p.Fill_Rect(1, 1, last, last, Screen);
  p.Frame_Rect(1, 1, last, last, Frame);
  const int side = p.width() / 3;
  const int x0 = corner == 2 || corner == 4 ? last - side : 2;
  const int y0 = corner == 3 || corner == 4 ? last - side : 2;
  p.Fill_Rect(x0, y0, x0 + side - 1, y0 + side - 1, Split);
}

}  // namespace icons
