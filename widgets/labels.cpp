// Labels: a caption in its colour, without frame or background.
#include <cstring>
#include <string.h>

#include "platform/canvas/canvas_text.h"
#include "widgets/boxes.h"
#include "widgets/tools_internal.h"

// An empty label (W or H not above 0) returns before any window, region or font work, with just
// the State bit set.
void Labels::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Labels::Init");
    return;
  }
  // Black (0, 0, 0) stands for a colour that was not set and becomes white; a caller who wants
  // black text must use a near-black such as 1, 0, 0.
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(255, 255, 255, 0);
  (void)Make_Region();
  Z_Delete_Font(Window, Font);
  Font_Size_Made = Font_Size;
  Font = Z_Create_Font(Window, Font_Name, Font_Weight, Font_Style, Font_Size);
}

void Labels::Draw() {
  Check_Init("Labels::Draw");
  if (W <= 0 || H <= 0 || Name == nullptr) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  const std::uint32_t color = Color.get();
  if ((Flags & Tools_Vertical) == 0) {
    unsigned align = Canvas_Text_Center;
    if ((Flags & Tools_Text_Left) != 0) {
      align = Canvas_Text_Left;
    } else if ((Flags & Tools_Text_Right) != 0) {
      align = Canvas_Text_Right;
    }
    if ((Flags & Tools_Text_Top) != 0) {
      align |= Canvas_Text_Top;
    } else if ((Flags & Tools_Text_Bottom) != 0) {
      align |= Canvas_Text_Bottom;
    } else {
      align |= Canvas_Text_VCenter;
    }
    tools_internal::Draw_Line(Font, Name, X, Y, X + W, Y + H, align, color);
    return;
  }
  const int aw = Z_Text_Average_Width(Font);
  // Height of the column, one line per byte of Name: 5 bytes at a text height of 16 give 80.
  const int u = static_cast<int>(::strnlen(Name, Canvas_Text_Max)) * Z_Text_Height(Font);
  int x0 = X;
  int x1 = X + W;
  // Left and right use a strip three average characters wide that overhangs the edge by one. With
  // X 100, W 50 and aw 8, left spans 92 to 116 and right 134 to 158, so each centre lies 4 pixels
  // inside its edge.
  if ((Flags & Tools_Text_Left) != 0) {
    x0 = X - aw;
    x1 = X + 2 * aw;
  } else if ((Flags & Tools_Text_Right) != 0) {
    x0 = X + W - 2 * aw;
    x1 = X + W + aw;
  }
  int y0 = Y + H / 2 - u / 2;
  int y1 = Y + H / 2 + u / 2;
  if ((Flags & Tools_Text_Bottom) != 0) {
    y0 = Y;
    y1 = Y + u;
  } else if ((Flags & Tools_Text_Top) != 0) {
    y0 = Y;
    y1 = Y + H;
  }
  tools_internal::Draw_Vertical(Font, Name, x0, x1, y0, y1, color);
}
