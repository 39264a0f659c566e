// Selects: every option sits in the same place; only the current one is
// drawn, so stepping is a change of Current and a repaint.
#include "widgets/selects.h"

Selects::~Selects() { Items_Free(Item); }

// A zero item_flags falls back to the selector's own item bits, while a nonzero value replaces
// them altogether. Count is read back from the array rather than taken from n, so it still matches
// the array when Items_Grow fails.
int Selects::Grow(int n, int item_flags) {
  const std::uint32_t flags =
      (item_flags != 0 ? static_cast<std::uint32_t>(item_flags) : (Flags & Lists_Item_Bits)) | Tools_No_Black_Outline;
  const int ok = Items_Grow(Item, n, flags, *this);
  Count = Items_Count(Item);
  return ok;
}

// Moves Current forward to the nearest active option, wrapping at the end: with 3 options, an
// inactive option 2 gives way to option 0 if that one is active. When all are inactive, Count
// moves lead back to the starting index, so the loop ends with Current in range. An empty selector
// gets 0, which is no index, so callers still test Count.
void Selects::Make_Valid() {
  if (Count <= 0) {
    Current = 0;
    return;
  }
  if (Current < 0 || Current >= Count) Current = 0;
  for (int tries = 0; tries < Count && Option_Inactive(Current); ++tries) {
    Current = static_cast<short>(Current + 1 >= Count ? 0 : Current + 1);
  }
}

// Searches with a local index and stores it at the end. It paints nothing and leaves Current_Drawn
// alone, which is how Adjust later notices the change. If all options are inactive, Count moves
// return to the starting one.
void Selects::Step(int direction) {
  if (Count <= 0) return;
  int c = Current < 0 || Current >= Count ? 0 : Current;
  for (int tries = 0; tries < Count; ++tries) {
    c += direction;
    if (c >= Count) c = 0;
    if (c < 0) c = Count - 1;
    if (!Option_Inactive(c)) break;
  }
  Current = static_cast<short>(c);
}

void Selects::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Selects::Init");
    return;
  }
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  int g = Border_Width() + 2;
  if (g < 4) g = 4;

  Box.X = X;
  Box.Y = Y;
  Box.W = W;
  Box.H = H;
  Box.Color = Color;
  Box.Border = Border;
  Box.Font_Size = Font_Size;
  Box.Font_Weight = Font_Weight;
  Box.Font_Name = Font_Name;
  Box.Clip_X = Clip_X;
  Box.Clip_Y = Clip_Y;
  Box.Clip_W = Clip_W;
  Box.Clip_H = Clip_H;
  Box.Flags = (Flags & 0x7771u) | Tools_Disabled;
  Box.Init(Window);

  const bool vertical = (Flags & Selects_Vertical) != 0;
  // Computed just while it is 0, as the smaller of the cross size and half the length less
  // CURSEUR, so that the two arrows do not meet. The result is stored, so an Init after a resize
  // keeps it unless the caller sets 0 again.
  if (Arrow_Size == 0) {
    const int len = vertical ? H : W;
    const int c = vertical ? W : H;
    const int half = len / 2 - CURSEUR;
    Arrow_Size = static_cast<short>(c < half ? c : half);
  }
  int vx = X + g, vy = Y + g, vw = W - 2 * g, vh = H - 2 * g;
  // A fixed Value_W takes precedence over the caption placement. With W = 200, g = 4 and Value_W =
  // 80 the area runs from X + 112 to X + 192.
  if (Value_W != 0) {
    vx = X + W - 2 * g - Value_W;
    vw = Value_W;
  } else if (Name != nullptr) {
    const int tw = Z_Text_Width(Font, Name);
    const int th = Z_Text_Height(Font);
    // With W = 200, g = 4 and a caption 50 wide, a left caption puts the area at X + 58 and a
    // right one at X + 4, both 138 wide. Otherwise the caption takes its height off the top, since
    // Y grows upwards.
    if ((Flags & Selects_Caption_Left) != 0) {
      vx = X + 2 * g + tw;
      vw = W - 3 * g - tw;
    } else if ((Flags & Selects_Caption_Right) != 0) {
      vw = W - 3 * g - tw;
    } else {
      vh = H - 2 * g - th;
    }
  }
  Value_Box.X = static_cast<short>(vx);
  Value_Box.Y = static_cast<short>(vy);
  Value_Box.W = static_cast<short>(vw < 0 ? 0 : vw);
  Value_Box.H = static_cast<short>(vh < 0 ? 0 : vh);
  Value_Box.Clip_X = Clip_X;
  Value_Box.Clip_Y = Clip_Y;
  Value_Box.Clip_W = Clip_W;
  Value_Box.Clip_H = Clip_H;

  Count = Items_Count(Item);
  if (Current < 0 || Current >= Count) Current = 0;
  Current_Drawn = Current;
  // Each option is inset by the margin and one arrow length at both ends: a value area 192 wide
  // with g = 4 and arrows of 20 leaves 192 - 48 = 144.
  const int g2 = g + Arrow_Size;
  for (int i = 0; i < Count; ++i) {
    Buttons& item = *Item[i];
    int ix = Value_Box.X, iy = Value_Box.Y, iw = Value_Box.W, ih = Value_Box.H;
    if (vertical) {
      iy += g2;
      ih -= 2 * g2;
    } else {
      ix += g2;
      iw -= 2 * g2;
    }
    item.X = static_cast<short>(ix);
    item.Y = static_cast<short>(iy);
    item.W = static_cast<short>(iw < 0 ? 0 : iw);
    item.H = static_cast<short>(ih < 0 ? 0 : ih);
    item.Flags |= Tools_No_Black_Outline;
    if ((Flags & Tools_Transparent) != 0) item.Flags |= Flags & Lists_Item_Bits;
    item.Border = 1;
    item.Value = 1;
    item.Clip_X = Clip_X;
    item.Clip_Y = Clip_Y;
    item.Clip_W = Clip_W;
    item.Clip_H = Clip_H;
    item.Font_Name = Font_Name;
    item.Font_Weight = Font_Weight;
    item.Font_Style = Font_Style;
    item.Font_Size = Font_Size;
    item.Init(Window);
  }
  Init_W = W;
  Init_H = H;
}

void Selects::Caption() {
  if (Name == nullptr) return;
  std::uint32_t f = Flags;
  if ((Flags & (Tools_Text_VCenter | Tools_Text_Bottom)) == 0) f |= Tools_Text_Top;
  f &= ~static_cast<std::uint32_t>(Tools_Vertical);
  const int r = (Flags & Selects_Caption_Right) != 0 ? 2 * Border_Width() + Value_Box.W + 2 : 0;
  Text(Font, Name, f, X, Y, static_cast<short>(W - r), H, Border);
}

void Selects::Update() {
  Caption();
  const bool vertical = (Flags & Selects_Vertical) != 0;
  Arrow(static_cast<short>(vertical ? 2 : 0), 0, Arrow_Size, Value_Box.X, Value_Box.W, Value_Box.Y, Value_Box.H);
  Arrow(static_cast<short>(vertical ? 3 : 1), 0, Arrow_Size, Value_Box.X, Value_Box.W, Value_Box.Y, Value_Box.H);
  if (Count > 0 && Current >= 0 && Current < Count) Item[Current]->Draw();
}

// The fill covers the caption, arrows and option, so Update must paint them again afterwards.
void Selects::Paint_Look(int selected) {
  Box.Fill_Select(static_cast<short>(selected), selected ? Box.Graph_Select_Use : Box.Graph_Normal_Use, Box.Flags,
                  static_cast<short>(Box.Border_Width() + 1), X, static_cast<short>(X + W), Y,
                  static_cast<short>(Y + H));
  Update();
}

void Selects::Draw() {
  Check_Init("Selects::Draw");
  if (W <= 0 || H <= 0) return;
  Make_Valid();
  Current_Drawn = Current;
  // Outline output comes before the No_Frame test, so it also works for a frameless selector. The
  // option borrows the outline bit for one Draw and then gets its own flags back.
  if ((Flags & Tools_Outline) != 0) {
    Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    Caption();
    if (Count > 0) {
      Buttons& item = *Item[Current];
      const std::uint32_t keep = item.Flags;
      item.Flags |= Tools_Outline;
      item.Draw();
      item.Flags = keep;
    }
    return;
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  if ((Flags & Selects_No_Box) == 0) Box.Draw();
  Update();
}

void Selects::Adjust() {
  Check_Init("Selects::Adjust");
  if (W <= 0 || H <= 0) return;
  Make_Valid();
  // Make_Valid has to run before this comparison, because it may itself move Current off an
  // inactive option.
  if (Current == Current_Drawn || (Flags & Tools_Disabled) != 0) return;
  Current_Drawn = Current;
  if ((Flags & Tools_No_Frame) != 0) return;
  Update();
}

int Selects::Select(int event) {
  Check_Init("Selects::Select");
  if (W <= 0 || H <= 0) return 0;
  int cx = 0;
  int cy = 0;
  (void)Cursor(&cx, &cy);
  const int inside = In_Rect(cx, cy);
  const int kind = event & Mouse_Event_Mask;
  // Answered before the Disabled test and before any change of state, so an inactive selector
  // still reports hits here.
  if (kind == Mouse_Hit_Test) return inside;
  if ((Flags & Tools_Disabled) != 0) return 0;
  const bool quiet = (Flags & (Tools_No_Frame | Tools_Transparent)) != 0;
  if (inside) {
    if (kind == Mouse_Press) {
      // The bottom arrow gives the next option and the left arrow the previous one. With a value
      // area 138 wide and arrows of 20, offsets below 20 step back, those above 118 step forward,
      // and those between leave Current alone.
      if ((Flags & Selects_Vertical) != 0) {
        const int d = cy - Value_Box.Y;
        if (d < Arrow_Size) {
          Step(+1);
        } else if (d > Value_Box.H - Arrow_Size) {
          Step(-1);
        }
      } else {
        const int d = cx - Value_Box.X;
        if (d < Arrow_Size) {
          Step(-1);
        } else if (d > Value_Box.W - Arrow_Size) {
          Step(+1);
        }
      }
    }
    // Paints just on entry. If the hover look is already there, a stepped option stays unseen
    // until Adjust.
    if (!quiet && Hover != 1) {
      Hover = 1;
      Paint_Look(1);
    }
    return 1;
  }
  if (!quiet && Hover != 2) {
    Hover = 2;
    Paint_Look(0);
  }
  return 0;
}

void Selects::Deselect() {
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  if (Hover == 1) Paint_Look(0);
  // Zero matches neither painted state, so the next Select paints again wherever the cursor is.
  Hover = 0;
}

int Selects::Read() {
  Check_Init("Selects::Read");
  if (W <= 0 || H <= 0) return -1;
  if ((Flags & Tools_Disabled) != 0) return -1;
  return Current;
}

int Selects::Scroll(int n) {
  Check_Init("Selects::Scroll");
  if (W <= 0 || H <= 0) return Current;
  if ((Flags & Tools_Disabled) != 0) return Current;
  if (Count <= 0) return 0;
  // An overshoot lands on the opposite end, not on a remainder: with 5 options and Current 3, n =
  // -4 gives 7 and so option 0. Inactive options are skipped by moving n again, at most Count
  // times.
  for (int tries = 0; tries < Count; ++tries) {
    int c = Current - n;
    if (c >= Count) c = 0;
    if (c < 0) c = Count - 1;
    Current = static_cast<short>(c);
    if (!Option_Inactive(Current)) break;
  }
  Update();
  return Current;
}
