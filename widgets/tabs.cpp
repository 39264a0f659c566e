// Tabs: each tab paints a trapezoid whose slanted sides are drawn in full or
// only in their upper half, and the strip draws them back to front so that
// the current tab covers both neighbours.
#include "widgets/tabs.h"

#include <cstdlib>

#include "widgets/lists.h"

namespace {

constexpr std::uint32_t Light_Grey = Tools_Rgb(216, 216, 216);
constexpr std::uint32_t Dark_Grey = Tools_Rgb(110, 110, 110);
constexpr std::uint32_t Tab_Hover_Other = Tools_Rgb(210, 100, 100);

// Works on a copy, so the tab's own colour stays as it was. A grey of 170 lowered by 20 becomes
// 150.
std::uint32_t Lowered(const Colors& c, int by) {
  Colors d = c;
  d.R = static_cast<short>(d.R - by);
  d.G = static_cast<short>(d.G - by);
  d.B = static_cast<short>(d.B - by);
  return d.get() & 0x00FFFFFFu;
}

// Leaves Current_Color set to this colour, so a caller that goes on with its own polyline must set
// the colour again.
void Line(int x0, int y0, int x1, int y1, std::uint32_t color) {
  Current_Color = color;
  (void)Z_Line(x0, y0, x1, y1);
}

// N is deduced from both arrays, so coordinate lists of unequal length do not compile.
template <int N>
void Polygon(const int (&xs)[N], const int (&ys)[N], std::uint32_t color) {
  Current_Color = color;
  (void)Z_Polygon(xs, ys, N);
}

}  // namespace

// ---------------------------------------------------------------------------
// TabItems

TabItems::~TabItems() {
  // These buffers must come from malloc or its relatives; a null pointer is fine. The Graph_
  // pointers are not freed, as Init may have pointed them at images set from outside.
  std::free(Own_Off);
  std::free(Own_On);
  std::free(Own_Off_Hover);
  std::free(Own_On_Hover);
}

void TabItems::Init(Win_Handle window) {
  Flags |= Tools_Flat;
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("TabItems::Init");
    return;
  }
  Hover = 0;
  // Adjust compares with this, so right after Init it sees no change until Value is altered.
  Value_Drawn = Value;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  if ((Flags & Tools_Transparent) == 0) {
    // Graph_Normal and Graph_Select overwrite the separate on and off images just for a given
    // window, a new size or a new image pointer. A repeated Init with NULL therefore keeps images
    // set one by one. Tabs::Init passes its window, so under a strip this is always true.
    const bool changed = window != nullptr || W != Init_W || H != Init_H;
    if (Graph_Normal != nullptr && (changed || Graph_Normal != Init_Graph_Normal)) {
      Graph_Off = Graph_On = Graph_Normal;
    }
    if (Graph_Select != nullptr && (changed || Graph_Select != Init_Graph_Select)) {
      Graph_Off_Hover = Graph_On_Hover = Graph_Select;
    }
    Graph_Normal_Use = Value != 0 ? Graph_On : Graph_Off;
    Graph_Select_Use = Value != 0 ? Graph_On_Hover : Graph_Off_Hover;
  }
  Init_Graph_Normal = Graph_Normal;
  Init_Graph_Select = Graph_Select;
  Init_W = W;
  Init_H = H;
  Init_Color = Color.get();
}

// Outside outline mode Value alone decides on white text, whatever the tab's flags say. The change
// is made in a copy, so Flags keeps the caller's bit.
void TabItems::Caption(short y) {
  if (Name == nullptr) return;
  std::uint32_t f = Flags;
  if ((Flags & Tools_Outline) == 0) {
    if (Value != 0) {
      f |= Tools_Text_White;
    } else {
      f &= ~static_cast<std::uint32_t>(Tools_Text_White);
    }
  }
  Text(Font, Name, f, X, y, W, H, Border);
}

// Draws the outline of a trapezoid with its wide side at the bottom: from 0 to 100 with Slant 5,
// the top runs from 5 to 95. The first and third parameters are ignored. v is the tab's Value and
// decides how the base looks.
void TabItems::Cadre(std::uint32_t, short v, short, short x0, short x1, short y0, short y1) {
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  const int xs[5] = {x0, x0 + Slant, x1 - Slant, x1, x0};
  const int ys[5] = {y0 + 1, y1 - 1, y1 - 1, y0 + 1, y0 + 1};
  Current_Color = Tools_Color_Black;
  (void)Z_Polyline(xs, ys, v == 0 ? 5 : 4);
  if (v != 0) {
    Line(x1, y0, x0, y0, Tools_Color_Grey);
    Line(x1, y0 - 1, x0, y0 - 1, Tools_Color_Grey);
  } else {
    Line(x1, y0, x0, y0, Tools_Color_White);
    Line(x1, y0 - 1, x0, y0 - 1, Light_Grey);
  }
}

// Outline form: a filled trapezoid with blue sides and top, then the edge of the page below it. It
// does not look at Value, so the current tab gets the same base as the others.
void TabItems::Cadre_Outline(short x0, short x1, short y0, short y1) {
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  const int xs[4] = {x0, x0 + Slant, x1 - Slant, x1};
  const int ys[4] = {y0 + 1, y1 - 1, y1 - 1, y0 + 1};
  Polygon(xs, ys, Lowered(Color, 20));
  Current_Color = Tools_Color_Caption_Blue;
  (void)Z_Polyline(xs, ys, 4);
  Line(x1, y0 + 1, x0, y0 + 1, Tools_Color_Black);
  Line(x1, y0, x0, y0, Tools_Color_White);
  Line(x1, y0 - 1, x0, y0 - 1, Light_Grey);
}

// x0 and x1 are the corners of the narrow top, not the tab's full width; the slanted sides are
// painted outside them. Sides decides how far each side goes down, so Tabs::Update must set it
// before the tab is drawn.
void TabItems::Fill_Select(short hover, const std::uint32_t* bitmap, std::uint32_t flags, short inset, short x0,
                           short x1, short y0, short y1) {
  if ((flags & Tools_Transparent) != 0) return;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  // An image replaces the colour fill and the bevels, so Sides has no effect on this path.
  if (bitmap != nullptr) {
    (void)Z_Blit(bitmap, W, H, X + inset, Y + H - inset, W - 2 * inset + 1, H - 2 * inset + 1, inset, inset, 0, H);
    return;
  }
  std::uint32_t c;
  if (hover != 0) {
    c = Value != 0 ? Tools_Color_Hover : Tab_Hover_Other;
  } else {
    // Tabs in the background are 20 darker than their own colour, which makes the current one
    // stand out.
    c = Value != 0 ? (Color.get() & 0x00FFFFFFu) : Lowered(Color, 20);
  }
  const int s = Slant;
  // Neighbouring tabs overlap by Slant, so their slanted sides cross at half height. A covered
  // side therefore ends at ym and leaves the lower half to the tab in front.
  const int ym = (y0 + y1) / 2;
  const bool right_full = (Sides & 0x01) != 0;
  const bool left_full = (Sides & 0x10) != 0;
  (void)Z_Fill_Color(x0 + 1, y0, x1, y1 - 2, c);
  // For a tab from 0 to 100 with Slant 20, x1 is 80. A full side reaches 98 near the base, while a
  // half side ends at 88 at mid-height and returns to 79 below.
  if (right_full) {
    Polygon({x1 - 1, x1 + s - 2, x1 - 1}, {y1 - 2, y0 + 2, y0 + 2}, c);
  } else {
    Polygon({x1 - 1, x1 + s / 2 - 2, x1 - 1}, {y1 - 2, ym, y0 + 2}, c);
  }
  if (left_full) {
    Polygon({x0, x0 - s + 2, x0 + 1}, {y0 + 2, y0 + 2, y1 - 2}, c);
  } else {
    Polygon({x0, x0 - s / 2 + 2, x0 + 1}, {y0 + 2, ym, y1 - 2}, c);
  }
  // Bevels: lit from the top left.
  Line(x0 + 1, y1 - 2, x1, y1 - 2, Tools_Color_White);
  Line(x0 + 1, y1 - 3, x1, y1 - 3, Light_Grey);
  // The bevels have to end where the fill did, so they follow the same full or half choice; the
  // black line along the slant goes on last.
  if (left_full) {
    Polygon({x0 - s, x0 - s + 2, x0 + 2, x0}, {y0 + 2, y0 + 1, y1 - 3, y1 - 2}, Tools_Color_White);
    Line(x0 - s, y0 + 2, x0, y1 - 1, Tools_Color_Black);
  } else {
    Polygon({x0 - s + s / 2, x0 - s + s / 2 + 2, x0 + 2, x0}, {ym, ym, y1 - 2, y1 - 2}, Tools_Color_White);
    Line(x0 - s + s / 2, ym, x0, y1 - 1, Tools_Color_Black);
  }
  if (right_full) {
    Polygon({x1, x1 - 2, x1 + s - 2, x1 + s}, {y1 - 2, y1 - 3, y0 + 1, y0 + 2}, Dark_Grey);
    Line(x1, y1 - 1, x1 + s, y0 + 2, Tools_Color_Black);
  } else {
    Polygon({x1, x1 - 2, x1 + s - s / 2 - 2, x1 + s - s / 2}, {y1 - 2, y1 - 2, ym, ym}, Dark_Grey);
    Line(x1, y1 - 1, x1 + s - s / 2, ym, Tools_Color_Black);
  }
  // Paints over the base in the tab's own colour, reaching a little past both lower corners. This
  // is why the strip draws the current tab last: a neighbour drawn later would put its own edge
  // back.
  if (Value != 0) {
    // Opens the current tab into the page.
    const std::uint32_t own = Color.get() & 0x00FFFFFFu;
    Line(x0 - s + 1, y0 + 1, x1 + s + 1, y0 + 1, own);
    Line(x0 - s + 1, y0, x1 + s + 2, y0, own);
    Line(x0 - s, y0 - 1, x1 + s + 3, y0 - 1, own);
    Line(x0 - s + 1, y0 + 1, x0 - s + 1, y0 - 2, Tools_Color_White);
  }
}

// The fill hides the text, so the caption follows it. Fill_Select expects the corners of the
// narrow top, hence Slant is taken off both ends.
void TabItems::Paint_Look(int hover) {
  Fill_Select(static_cast<short>(hover), hover ? Graph_Select_Use : Graph_Normal_Use, Flags,
              static_cast<short>(Border_Width() + 1), static_cast<short>(X + Slant), static_cast<short>(X + W - Slant),
              Y, static_cast<short>(Y + H));
  Caption(static_cast<short>(Y - 1));
}

void TabItems::Draw() {
  Check_Init("TabItems::Draw");
  if (W <= 0 || H <= 0) return;
  Value_Drawn = Value;
  if ((Flags & Tools_Outline) != 0) {
    Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    Caption(static_cast<short>(Y - 1));
    return;
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  Cadre(1, Value, Border_Width(), X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  // This caption is what a transparent tab shows, since it returns on the next line. For other
  // tabs the fill covers it and Paint_Look writes it again.
  Caption(Y);
  if ((Flags & Tools_Transparent) != 0) return;
  // Chosen again here because Value may have changed since Init.
  Graph_Normal_Use = Value != 0 ? Graph_On : Graph_Off;
  Graph_Select_Use = Value != 0 ? Graph_On_Hover : Graph_Off_Hover;
  // With Hover at 0, Select takes either cursor position as a change and paints the interior. The
  // frame had to be drawn before that.
  Hover = 0;
  (void)Select(Mouse_Move);
}

void TabItems::Adjust() {
  Check_Init("TabItems::Adjust");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_No_Frame) != 0) return;
  // The 0x100000 bit lets the repaint go ahead even when Value has not changed.
  if ((Flags & 0x100000u) == 0 && Value == Value_Drawn) return;
  Value_Drawn = Value;
  Cadre(1, Value, Border_Width(), X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  Caption(static_cast<short>(Y - 1));
  if ((Flags & Tools_Transparent) != 0) return;
  Graph_Normal_Use = Value != 0 ? Graph_On : Graph_Off;
  Graph_Select_Use = Value != 0 ? Graph_On_Hover : Graph_Off_Hover;
  Hover = 0;
  (void)Select(Mouse_Move);
}

// The event is not looked at: a press and a move give the same answer, 1 while the cursor is on an
// active tab. Value is not changed here; Tabs::Draw and Tabs::Adjust set it from Current.
int TabItems::Select(int) {
  Check_Init("TabItems::Select");
  if (W <= 0 || H <= 0) return 0;
  const bool quiet = (Flags & (Tools_No_Frame | Tools_Transparent)) != 0;
  if ((Flags & Tools_Disabled) != 0) {
    // Hover is left as it was, so an inactive tab is painted on each call unless it is frameless
    // or transparent.
    if (!quiet) Paint_Look(0);
    return 0;
  }
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  if (In_Rect(x, y)) {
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

void TabItems::Deselect() {
  // Returns quietly when the tab was never initialised, where the other methods go through
  // Check_Init.
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  Paint_Look(0);
}

int TabItems::Read() {
  Check_Init("TabItems::Read");
  return Value;
}

// ---------------------------------------------------------------------------
// Tabs

Tabs::~Tabs() { Items_Free(Item); }

// A zero tab_flags is passed on as it is, with no fallback to the strip's flags. The tabs get
// position, font and colour later, from Init.
int Tabs::Grow(int n, int tab_flags) {
  const Tools no_clip;
  const int ok = Items_Grow(Item, n, static_cast<std::uint32_t>(tab_flags), no_clip);
  // Counted here too, so that a strip grown or emptied but not yet
  // initialised never walks past its tabs.
  Count = Items_Count(Item);
  return ok;
}

void Tabs::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Tabs::Init");
    return;
  }
  Current_Drawn = Current;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  Box.X = X;
  Box.Y = Y;
  Box.W = W;
  Box.H = H;
  Box.Color = Color;
  Box.Font_Size = Font_Size;
  Box.Font_Weight = Font_Weight;
  Box.Font_Name = Font_Name;
  Box.Flags = (Flags & 0x71u) | Tools_Disabled;
  Box.Init(Window);
  Count = Items_Count(Item);
  Init_W = W;
  Init_H = H;
  // Also guards the divisions by n below. The sizes are stored before it, so an empty strip still
  // counts as laid out.
  if (Count == 0) return;
  const int n = Count;
  Slant = static_cast<short>(H / 4);
  // Tabs overlap by Slant, so their widths add up to the free width plus (n - 1) * Slant. With a
  // free width of 300, Slant 10 and 3 tabs, e is 320 and Tab_W is 106, at offsets 0, 96 and 192.
  const int e = (n - 1) * Slant + W - 8 * SPACE;
  Tab_W = static_cast<short>(e / n);
  Tab_X = static_cast<short>(X + 4 * SPACE);
  for (int i = 0; i < n; ++i) {
    TabItems& tab = *Item[i];
    if ((Flags & Tools_Transparent) != 0) tab.Flags |= Flags & (Tools_Transparent | Tools_Flat);
    tab.Value = static_cast<short>(i == Current ? 1 : 0);
    tab.X = static_cast<short>(Tab_X + i * (Tab_W - Slant));
    tab.Y = Y;
    // The last tab takes the remainder of the division: 106 + 2 = 108 in that case, so the row
    // ends exactly at 192 + 108 = 300.
    tab.W = static_cast<short>(i == n - 1 ? Tab_W + e % n : Tab_W);
    tab.H = H;
    tab.Slant = Slant;
    tab.Font_Name = Font_Name;
    tab.Font_Weight = Font_Weight;
    tab.Font_Style = Font_Style;
    tab.Font_Size = Font_Size;
    // A tab with a colour of its own keeps it. One that takes the strip's colour also keeps that
    // at a later Init, as it is then no longer black.
    if ((tab.Color.get() & 0x00FFFFFFu) == 0) tab.Color = Color;
    // Comes last because the tab builds its region and font from the fields set above.
    tab.Init(Window);
  }
}

// Decides which sides are hidden, then paints. For 4 tabs with Current 2, Sides becomes 0x11,
// 0x00, 0x11 and 0x01, and the drawing order is 3, 1, 0, 2. Without a valid Current no tab is in
// front and the row is drawn from last to first.
void Tabs::Update() {
  const bool valid = Current_Valid() != 0;
  for (int i = 0; i < Count; ++i) Item[i]->Sides = 0x01;
  if (Count > 0) {
    Item[0]->Sides = static_cast<std::uint8_t>(Item[0]->Sides | 0x10);
    Item[Count - 1]->Sides = static_cast<std::uint8_t>(Item[Count - 1]->Sides | 0x01);
  }
  if (valid) {
    Item[Current]->Sides = 0x11;
    // The current tab covers the right side of the tab before it and the left side of the one
    // after it, so each loses that full side.
    if (Current > 0) Item[Current - 1]->Sides = static_cast<std::uint8_t>(Item[Current - 1]->Sides & ~0x01);
    if (Current + 1 < Count) Item[Current + 1]->Sides = static_cast<std::uint8_t>(Item[Current + 1]->Sides & ~0x10);
  }
  if ((Flags & Tools_Outline) != 0) return;
  // Going from last to first puts the full right side of each tab over the half left side of the
  // next.
  for (int i = Count - 1; i >= 0; --i) {
    if (valid && i == Current) continue;
    Item[i]->Draw();
  }
  if (valid) Item[Current]->Draw();
}

void Tabs::Draw() {
  Check_Init("Tabs::Draw");
  if (W <= 0 || H <= 0) return;
  Current_Drawn = Current;
  if ((Flags & Tools_No_Frame) != 0) return;
  for (int i = 0; i < Count; ++i) Item[i]->Value = static_cast<short>(i == Current ? 1 : 0);
  Update();
  // Makes the next Select paint the current tab once more, even if the cursor is off the strip.
  if (Current_Valid()) Item[Current]->Hover = 0;
}

void Tabs::Adjust() {
  Check_Init("Tabs::Adjust");
  if (W <= 0 || H <= 0) return;
  if (Current == Current_Drawn || (Flags & Tools_Disabled) != 0) return;
  // Current_Drawn may lie past the end if the strip has shrunk since the last paint, so it is
  // tested separately.
  if (Current_Drawn >= 0 && Current_Drawn < Count) Item[Current_Drawn]->Value = 0;
  if (Current_Valid()) Item[Current]->Value = 1;
  Current_Drawn = Current;
  if ((Flags & Tools_No_Frame) != 0) return;
  // The whole row is repainted, because the neighbours of both the old and the new tab change
  // their Sides.
  Update();
  if (Current_Valid()) Item[Current]->Hover = 0;
}

void Tabs::Page(int h) {
  if (W <= 0 || H <= 0) return;
  const int b = h != 0 ? h : Page_H;
  // The page height is measured down from the top of the strip: Y = 300, H = 40 and b = 240 put
  // the page's bottom at 100.
  const int c = Y + H - b;
  // Takes the colour of the current tab, so that tab and page look like one surface.
  const Colors& page = Current_Valid() ? Item[Current]->Color : Color;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  const int s4 = 4 * SPACE;
  const int x0 = X;
  const int x1 = X + W;
  Polygon({x0, x0, x1, x1}, {Y - 2, c, c, Y - 2}, page.get() & 0x00FFFFFFu);
  // Raised frame: the tabs cover the middle of the top edge.
  const int ring_x[3] = {x0 + 1, x0 + 2, x0};
  const int ring_r[3] = {x1 - 1, x1 - 2, x1};
  const int ring_y[3] = {Y, Y - 1, Y + 1};
  const int ring_c[3] = {c + 1, c + 2, c};
  const std::uint32_t lit[3] = {Tools_Color_White, Light_Grey, Tools_Color_Black};
  const std::uint32_t dark[3] = {Dark_Grey, Dark_Grey, Tools_Color_Black};
  // Goes from the black outer ring to the inner one. The top edge is drawn just for 4 * SPACE at
  // each end, the same margin Init leaves beside the row of tabs.
  for (int r = 2; r >= 0; --r) {
    Current_Color = lit[r];
    const int left_xs[3] = {x0 + s4, ring_x[r], ring_x[r]};
    const int left_ys[3] = {ring_y[r], ring_y[r], ring_c[r]};
    (void)Z_Polyline(left_xs, left_ys, 3);
    Line(ring_x[r], ring_c[r], ring_r[r], ring_c[r], dark[r]);
    // Set again because Line has just changed Current_Color to the dark shade.
    Current_Color = lit[r];
    const int right_xs[3] = {ring_r[r], ring_r[r], x1 - s4};
    const int right_ys[3] = {ring_c[r], ring_y[r], ring_y[r]};
    (void)Z_Polyline(right_xs, right_ys, 3);
  }
}

int Tabs::Select(int event) {
  Check_Init("Tabs::Select");
  if (W <= 0 || H <= 0) return 0;
  // Tested before the hit test, so an inactive strip answers 0 to that as well.
  if ((Flags & Tools_Disabled) != 0) return 0;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  if ((event & Mouse_Event_Mask) == Mouse_Hit_Test) return In_Rect(x, y);
  int result = 0;
  if (In_Rect(x, y)) {
    // Each tab gets the event even after a hit, so that the one the cursor has left goes back to
    // its normal look. Current is not changed here; the caller gets the index from Read.
    for (int i = 0; i < Count; ++i) result |= Item[i]->Select(event);
    return result;
  }
  for (int i = 0; i < Count; ++i) {
    // Tabs already in their normal look are passed over, which avoids repainting them on each move
    // outside the strip.
    if (Item[i]->Hover != 2) (void)Item[i]->Select(event);
  }
  return 0;
}

void Tabs::Deselect() {
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  const bool valid = Current_Valid() != 0;
  // Same order as Update, with the current tab last so that it stays on top of its neighbours.
  for (int i = Count - 1; i >= 0; --i) {
    if (valid && i == Current) continue;
    Item[i]->Deselect();
  }
  if (valid) Item[Current]->Deselect();
}

// Gives the tab under the cursor, not Current, so it has to be called while the cursor is still
// there.
int Tabs::Read() {
  Check_Init("Tabs::Read");
  if (W <= 0 || H <= 0) return -1;
  if ((Flags & Tools_Disabled) != 0 || Count == 0) return -1;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  if (!In_Rect(x, y)) return -1;
  for (int i = 0; i < Count; ++i) {
    const TabItems& tab = *Item[i];
    if ((tab.Flags & Tools_Disabled) != 0) continue;
    // Where two tabs overlap, the lower index wins: with tabs 106 wide at 0 and 96, x = 100 gives
    // tab 0. If tab 0 is inactive it was skipped above, and the same point gives tab 1.
    if (x >= tab.X && x <= tab.X + tab.W && y >= tab.Y && y <= tab.Y + tab.H) return i;
  }
  return -1;
}
