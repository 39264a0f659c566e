// Boxes: frame, caption and a hover-lit inside. The inside is repainted only
// when the hover word changes, so moving inside a box costs no drawing.
#include "widgets/boxes.h"

#include <cstdlib>

namespace {

// Compares addresses, not pixels: new pixels written into the same caller buffer do not count as a
// change when Init decides whether to take a bitmap again.
bool Same_Bitmap_Source(const std::uint32_t* caller, const std::uint32_t* seen) { return caller == seen; }

}  // namespace

Boxs::~Boxs() {
  std::free(Own_Graph_Normal);
  std::free(Own_Graph_Select);
  Own_Graph_Normal = Own_Graph_Select = nullptr;
}

void Boxs::Inside(short* x0, short* x1, short* y0, short* y1, short* inset) const {
  // The double frame takes 5 pixels on each side but 6 at the top, and its inset ignores Border.
  // With X=10, Y=20, W=100 and H=50 the inside runs from 15 to 105 across and from 26 to 65 down.
  if ((Flags & Tools_Double_Frame) != 0) {
    *x0 = static_cast<short>(X + 5);
    *x1 = static_cast<short>(X + W - 5);
    *y0 = static_cast<short>(Y + 6);
    *y1 = static_cast<short>(Y + H - 5);
    *inset = static_cast<short>(BORDER + 1);
    return;
  }
  *x0 = X;
  *x1 = static_cast<short>(X + W);
  *y0 = Y;
  *y1 = static_cast<short>(Y + H);
  *inset = static_cast<short>((Border != 0 ? Border : BORDER) + 1);
}

void Boxs::Caption() {
  if (Name == nullptr) return;
  std::uint32_t f = Flags;
  // A caption with no vertical placement goes to the top. Only the local copy gets the bit, so
  // Flags keeps what the caller set.
  if ((f & (Tools_Text_VCenter | Tools_Text_Bottom)) == 0) f |= Tools_Text_Top;
  Text(Font, Name, f, X, Y, W, H, Border);
}

void Boxs::Paint_Inside(int selected) {
  short x0, x1, y0, y1, inset;
  Inside(&x0, &x1, &y0, &y1, &inset);
  Fill_Select(static_cast<short>(selected), selected ? Graph_Select_Use : Graph_Normal_Use, Flags, inset, x0, x1, y0,
              y1);
  // The caption lies over the background, so it has to be drawn again after each fill.
  Caption();
}

void Boxs::Init(Win_Handle window) {
  // Set before the size and window checks, so even a box that is empty or has no window no longer
  // has State 0, the value on which Deselect gives up.
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Boxs::Init");
    return;
  }
  Hover = 0;
  // Black stands for "no colour chosen" and is replaced in Color itself by grey 170, so a box
  // cannot be shaded from pure black.
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  // A non-null window forces a rebuild even if it is the same one as before. Init(nullptr) at an
  // unchanged size keeps the bitmaps unless a source pointer or Color differs from the values
  // stored at the end of the last full Init.
  const bool changed = window != nullptr || W != Init_W || H != Init_H;
  if ((Flags & Tools_Transparent) == 0) {
    if (Graph_Normal != nullptr && (changed || !Same_Bitmap_Source(Graph_Normal, Init_Graph_Normal))) {
      // The caller's bitmap is used in place, not copied, and the destructor does not free it, so
      // it must outlive its use by the box.
      Graph_Normal_Use = Graph_Normal;
    }
    if (Graph_Select != nullptr && (changed || !Same_Bitmap_Source(Graph_Select, Init_Graph_Select))) {
      Graph_Select_Use = Graph_Select;
    }
    if ((Flags & Tools_Flat) == 0) {
      // A new Color alone remakes the normal bitmap. The hover bitmap comes from a fixed red, so
      // only a new window or size remakes it.
      if (Graph_Normal == nullptr && (changed || Color.get() != Init_Color)) {
        Own_Graph_Normal = static_cast<std::uint32_t*>(Free(Own_Graph_Normal));
        Own_Graph_Normal = Inside_3D(Color);
        Graph_Normal_Use = Own_Graph_Normal;
      }
      if (Graph_Select == nullptr && changed) {
        Own_Graph_Select = static_cast<std::uint32_t*>(Free(Own_Graph_Select));
        Own_Graph_Select = Inside_3D(Colors(230, 100, 100, 0));
        Graph_Select_Use = Own_Graph_Select;
      }
    }
    Init_Graph_Normal = Graph_Normal;
    Init_Graph_Select = Graph_Select;
  }
  Init_W = W;
  Init_H = H;
  Init_Color = Color.get();
}

void Boxs::Adjust() {
  Check_Init("Box::Adjust");
  if (W <= 0 || H <= 0) return;
  // Forgetting the painted look makes the Select below paint; with Hover still matching the cursor
  // position it would return without drawing.
  Hover = 0;
  (void)Select(Mouse_Move);
}

void Boxs::Draw() {
  Check_Init("Box::Draw");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_Outline) != 0) {
    Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    Caption();
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  const short b = Border != 0 ? Border : BORDER;
  Cadre(Flags, (Flags & Tools_Raised) != 0 ? 0 : 1, b, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if ((Flags & Tools_Double_Frame) != 0) {
    // Raised moves the inner frame's left edge in by one, sunken its top edge. With X=10 and Y=20
    // it starts at (16, 25) when raised and at (15, 26) when sunken.
    const int r = (Flags & Tools_Raised) != 0 ? 1 : 0;
    const int s = 1 - r;
    Cadre(1, 0, b, static_cast<short>(X + r + 5), static_cast<short>(X + W - 6), static_cast<short>(Y + s + 5),
          static_cast<short>(Y + H - 6));
  }
  Caption();
  if ((Flags & Tools_Transparent) == 0) {
    Hover = 0;
    (void)Select(Mouse_Move);
  }
}

int Boxs::Select(int event) {
  Check_Init("Box::Select");
  if (W <= 0 || H <= 0) return 0;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const int inside = In_Rect(x, y);
  // Answered before anything is painted and before the disabled test, so a disabled box still
  // reports 1 here when the cursor is on it.
  if ((event & Mouse_Event_Mask) == Mouse_Hit_Test) return inside;
  const bool quiet = (Flags & (Tools_No_Frame | Tools_Transparent)) != 0;
  if ((Flags & Tools_Disabled) != 0) {
    if (!quiet) Paint_Inside(0);
    return 0;
  }
  if (inside) {
    // A box without a painted inside still reports the hit; it only skips the drawing.
    if (quiet || Hover == 1) return 1;
    Hover = 1;
    Paint_Inside(1);
    return 1;
  }
  if (quiet || Hover == 2) return 0;
  Hover = 2;
  Paint_Inside(0);
  return 0;
}

void Boxs::Deselect() {
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  // Only a showing hover look gets past this line. Hover then becomes 0 rather than 2, so the next
  // Select paints once more wherever the cursor is.
  if (Hover == 0 || Hover == 2) return;
  Hover = 0;
  Paint_Inside(0);
}

int Boxs::Read() {
  Check_Init("Box::Read");
  return 0;
}
