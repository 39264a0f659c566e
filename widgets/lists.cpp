// Lists: items are laid out once by Init; scrolling only moves the first
// item's coordinate (the bar's Value) and Update places the others from it.
#include "widgets/lists.h"

#include <new>

#include "widgets/input_state.h"

void* (*Items_Realloc)(void* block, std::size_t bytes) = std::realloc;

namespace {

int Any_Button_Down() { return getbutton(1) | getbutton(2) | getbutton(4); }

}  // namespace

Lists::~Lists() { Items_Free(Item); }

// Items that survive the resize keep their flags; only new ones get these. Count is read back from
// the array, so it is 0 after a failed resize. New items have no position until Init runs.
int Lists::Grow(int n, int item_flags) {
  const std::uint32_t flags =
      (item_flags != 0 ? static_cast<std::uint32_t>(item_flags) : (Flags & Lists_Item_Bits)) | Tools_No_Black_Outline;
  const int ok = Items_Grow(Item, n, flags, *this);
  Count = Items_Count(Item);
  return ok;
}

// Height kept free for the caption at the top edge. It measures Font, so Init must call Make_Font
// first.
short Lists::Text_Offset() const { return static_cast<short>(Name != nullptr ? Z_Text_Height(Font) : 0); }

// The area items may occupy, inside the border and a 2-pixel margin. A bar takes room at the left
// of a column or at the bottom of a row. With X 0, border 2 and a bar 15 wide, x0 is 4 + 2 + 15 +
// 2 = 23, the same place Init computes for Item_X; change both together.
void Lists::Inner(short* x0, short* x1, short* y0, short* y1) const {
  const int b = Border_Width();
  int ix0 = X + b + 2;
  int iy0 = Y + b + 2;
  if (Bar_Used()) {
    if ((Flags & Lists_Vertical) != 0) {
      ix0 += b + Bar.W + 2;
    } else {
      iy0 += b + Bar.H + 2;
    }
  }
  *x0 = static_cast<short>(ix0);
  *y0 = static_cast<short>(iy0);
  *x1 = static_cast<short>(X + W - b - 1);
  *y1 = static_cast<short>(Y + H - b - 1 - Text_Offset());
}

void Lists::Place(int i) {
  Item[i]->X = static_cast<short>(Item_X + i * Step_X);
  Item[i]->Y = static_cast<short>(Item_Y + i * Step_Y);
}

// Rebuilding the slider in place drops the Value and settings of an earlier layout, so a bar
// needed again later starts afresh.
void Lists::Clear_Bar() {
  Bar.~Sliders();
  new (&Bar) Sliders();
}

// Copies the look to the box, decides whether all items fit, then sets up the bar and the items.
// Call it again after Grow or after a change of size, font or item names, since the layout is
// computed nowhere else.
void Lists::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Lists::Init");
    return;
  }
  Current_Drawn = Current;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  const int b = Border_Width();
  const int k = 2 * b + 4;
  const int th = Text_Offset();
  int x = X, y = Y, w = W, h = H;
  if ((Flags & Tools_Double_Frame) != 0) {
    x += 5;
    y += 5;
    w -= 11;
    h -= 11;
  }

  Box.Name = Name;
  Box.X = X;
  Box.Y = Y;
  Box.W = W;
  Box.H = H;
  Box.Color = Color;
  Box.Font_Size = Font_Size;
  Box.Border = Border;
  Box.Font_Weight = Font_Weight;
  Box.Font_Name = Font_Name;
  Box.Clip_X = Clip_X;
  Box.Clip_Y = Clip_Y;
  Box.Clip_W = Clip_W;
  Box.Clip_H = Clip_H;
  Box.Flags = (Flags & 0x31u) | 0x42u;
  Box.Init(Window);

  Count = Items_Count(Item);
  // No bar until the layout below asks for one. An empty list stops here with its box alone, which
  // also keeps Count out of the divisions as a zero.
  Bar.W = 0;
  Init_W = W;
  Init_H = H;
  if (Count == 0) return;

  const int item_h = Item_H == 0 ? BUT_LIST : (Item_H < 0 ? -Item_H : Item_H);
  const int bar_w = Bar_W == 0 ? CURSEUR : (Bar_W < 0 ? -Bar_W : Bar_W);
  int iw = 0, ih = 0;
  bool bar = false;
  int pitch = 0;
  int shown = 0;
  const bool vertical = (Flags & Lists_Vertical) != 0;
  if (vertical) {
    const int d = h - k - th;
    // Each item takes its height plus a 1-pixel gap. With d 200 and item_h 20, 5 items get a pitch
    // of 40 and are stretched to 39; 12 items would get 16, less than 21, so they keep height 20
    // and need the bar.
    if (d / Count >= item_h + 1) {
      const int a = d / Count - 1;
      // Y grows upwards, so the first item sits at the top and the step down is negative.
      Step_Y = static_cast<short>(-(d / Count));
      Item_X = static_cast<short>(x + b + 2);
      Item_Y = static_cast<short>(y + h - a - b - 2 - th);
      iw = w - k;
      ih = a;
    } else {
      const int a = item_h;
      Step_Y = static_cast<short>(-(a + 1));
      Item_X = static_cast<short>(x + k + bar_w);
      Item_Y = static_cast<short>(y + h - a - b - 2 - th);
      iw = w - 3 * (b + 2) - bar_w;
      ih = a;
      bar = true;
      pitch = a + 1;
      shown = d;
      Bar.X = static_cast<short>(x + b + 2);
      Bar.Y = static_cast<short>(y + b + 2);
      Bar.W = static_cast<short>(bar_w);
      Bar.H = static_cast<short>(d);
      // The bar's Value is the first item's Y itself. With 12 items at pitch 21 and d 200 it runs
      // from Item_Y + 57 (end of the list, 5 pixels to spare) to Item_Y (unscrolled).
      Bar.Range_Start = static_cast<float>(Item_Y + Count * (a + 1) - d + 5);
      Bar.Range_End = static_cast<float>(Item_Y);
    }
    Step_X = 0;
  } else {
    int needed = 0;
    for (int i = 0; i < Count; ++i) {
      // All columns share the width of the widest name. A nameless first item still claims 2 *
      // SPACE, so the width is not zero when no item has a name.
      const int tw = Item[i]->Name != nullptr ? Z_Text_Width(Font, Item[i]->Name) : (i == 0 ? 2 * SPACE : 0);
      if (tw > needed) needed = tw;
    }
    needed += k;
    const int free_w = w - k;
    const int p = free_w / Count;
    if (p - 1 >= needed) {
      Step_X = static_cast<short>(p);
      // Half of the width left over by the division goes before the first item, which centres the
      // row.
      Item_X = static_cast<short>(x + (w - Count * p) / 2);
      Item_Y = static_cast<short>(y + b + 2);
      iw = p - 1;
      ih = h - 2 * b - 5 - th;
    } else {
      Item_X = static_cast<short>(x + b + 2);
      Item_Y = static_cast<short>(y + k + bar_w);
      const int unit = needed + SPACE;
      // Widens the items so that a whole number fills the row: free_w 300 and unit 70 allow 4,
      // giving width 74 and pitch 75. The first test also avoids dividing by zero when not even
      // one unit fits.
      iw = free_w <= unit ? free_w : free_w / (free_w / unit) - 1;
      Step_X = static_cast<short>(iw + 1);
      ih = h - 3 * (b + 2) - bar_w - th;
      bar = true;
      pitch = Step_X;
      shown = free_w;
      Bar.X = Item_X;
      Bar.Y = static_cast<short>(y + b + 2);
      Bar.W = static_cast<short>(free_w);
      Bar.H = static_cast<short>(bar_w);
      Bar.Range_Start = static_cast<float>(Item_X);
      Bar.Range_End = static_cast<float>(Item_X + free_w - Count * Step_X - 5);
    }
    Step_Y = 0;
  }
  if (iw < 0) iw = 0;
  if (ih < 0) ih = 0;
  if (bar) {
    Bar.Flags = Flags | Valuators_Descending;
    Bar.Border = 1;
    Bar.Color = Color;
    Bar.Clip_X = Clip_X;
    Bar.Clip_Y = Clip_Y;
    Bar.Clip_W = Clip_W;
    Bar.Clip_H = Clip_H;
    Bar.Step = static_cast<float>(pitch);
    Bar.Larg_Adjust(static_cast<float>(shown), static_cast<float>(Count * pitch));
    // A Value other than 0 is kept, so a repeated Init does not jump back to the first item.
    if (Bar.Value == 0.0f) Bar.Value = static_cast<float>(vertical ? Item_Y : Item_X);
  } else {
    Clear_Bar();
  }
  for (int i = 0; i < Count; ++i) {
    Buttons& item = *Item[i];
    item.Flags |= Tools_No_Black_Outline;
    if ((Flags & Tools_Transparent) != 0) item.Flags |= Flags & Lists_Item_Bits;
    item.Value = static_cast<short>(i == Current ? 1 : 0);
    item.W = static_cast<short>(iw);
    item.H = static_cast<short>(ih);
    item.Border = Border;
    item.Font_Name = Font_Name;
    item.Font_Weight = Font_Weight;
    item.Font_Style = Font_Style;
    item.Font_Size = Font_Size;
    item.Clip_X = Clip_X;
    item.Clip_Y = Clip_Y;
    item.Clip_W = Clip_W;
    item.Clip_H = Clip_H;
    Place(i);
    item.Init(item.Window == nullptr ? Window : window);
    item.Deselect();
  }
  if (bar) Bar.Init(Bar.Window == nullptr ? Window : window);
}

// Repaints the inner area after a scroll: background first, then the first item's coordinate from
// the bar, then the items.
void Lists::Update() {
  short x0, x1, y0, y1;
  Inner(&x0, &x1, &y0, &y1);
  const std::uint32_t* bitmap = Box.Graph_Normal_Use;
  if (bitmap != nullptr) {
    // Copy the box's background back over the inner area only.
    Z_Bracket bracket(*this);
    if (bracket.ok()) {
      (void)Z_Blit(bitmap, Box.W, Box.H, x0, y1, x1 - x0, y1 - y0, x0 - Box.X, y0 - Box.Y, 0, Box.H);
    }
  } else {
    Fill(0, x0, x1, y0, y1);
  }
  if (Bar_Used()) {
    if ((Flags & Lists_Vertical) != 0) {
      Item_Y = static_cast<short>(Bar.Value);
    } else {
      Item_X = static_cast<short>(Bar.Value);
    }
  }
  if ((Flags & Tools_Outline) != 0) return;
  for (int i = 0; i < Count; ++i) {
    Buttons& item = *Item[i];
    Place(i);
    // Only items wholly inside the area are painted. Shown records the outcome, and Adjust, Select
    // and Deselect leave out items that are not shown.
    if (item.X >= x0 && item.Y >= y0 && item.X + item.W <= x1 && item.Y + item.H <= y1) {
      item.Init(item.Window == nullptr ? Window : nullptr);
      item.Draw();
      item.Shown = 1;
    } else {
      item.Shown = 0;
    }
  }
}

void Lists::Draw() {
  Check_Init("List::Draw");
  if (W <= 0 || H <= 0) return;
  Current_Drawn = Current;
  Box.Draw();
  if ((Flags & Tools_No_Frame) != 0) return;
  if (Bar_Used()) Bar.Draw();
  for (int i = 0; i < Count; ++i) Item[i]->Value = static_cast<short>(i == Current ? 1 : 0);
  Update();
}

// Repaints at most two items: going from 2 to 5 releases item 2 and presses item 5. An index out
// of range is skipped, so Current -1 just releases the old one. While the list is disabled the
// change stays pending, because Current_Drawn is not updated.
void Lists::Adjust() {
  Check_Init("List::Adjust");
  if (W <= 0 || H <= 0) return;
  if (Current == Current_Drawn || (Flags & Tools_Disabled) != 0) return;
  const int old_i = Current_Drawn;
  const int new_i = Current;
  if (old_i >= 0 && old_i < Count) Item[old_i]->Value = 0;
  if (new_i >= 0 && new_i < Count) Item[new_i]->Value = 1;
  Current_Drawn = Current;
  if ((Flags & Tools_No_Frame) != 0) return;
  for (const int i : {old_i, new_i}) {
    // A scrolled-out item needs no painting now; its Value is already set and Update draws it
    // correctly once it comes into view.
    if (i < 0 || i >= Count || Item[i]->Shown == 0) continue;
    Place(i);
    Item[i]->Adjust();
  }
}

int Lists::Select(int event) {
  Check_Init("List::Select");
  if (W <= 0 || H <= 0) return 0;
  if ((Flags & Tools_Disabled) != 0) return 0;
  int cx = 0;
  int cy = 0;
  (void)Cursor(&cx, &cy);
  const int inside = In_Rect(cx, cy);
  const int kind = event & Mouse_Event_Mask;
  if (kind == Mouse_Hit_Test) return inside;
  const int b = Border_Width();
  short x0, x1, y0, y1;
  Inner(&x0, &x1, &y0, &y1);
  const int hx1 = X + W - b - 2;
  const int hy1 = Y + H - b - 2 - Text_Offset();
  auto in_area = [&](const Buttons& item) {
    return item.X >= x0 && item.Y >= y0 && item.X + item.W <= hx1 && item.Y + item.H <= hy1;
  };
  // The bar is asked first, and an event it takes never counts as an item hit.
  if (Bar_Used() && Bar.Select(kind)) {
    if (Any_Button_Down()) {
      Bar.Value = Bar.Read();
      Bar.Adjust();
      const short first = (Flags & Lists_Vertical) != 0 ? Item_Y : Item_X;
      // Items sit on whole pixels, so a bar movement below one pixel causes no repaint.
      if (first != static_cast<short>(Bar.Value)) Update();
    }
    return 0;
  }
  int result = 0;
  if (inside) {
    // The loop goes on after a hit, so every visible item gets the event.
    for (int i = 0; i < Count; ++i) {
      Buttons& item = *Item[i];
      if (item.Shown != 0 && in_area(item) && item.Select(kind)) result = 1;
    }
    return result;
  }
  for (int i = 0; i < Count; ++i) {
    Buttons& item = *Item[i];
    // With the cursor off the list, items already at Hover 2 are passed over; one outside the area
    // is marked 2 without being painted.
    if (item.Hover == 2) continue;
    Place(i);
    if (!in_area(item)) {
      item.Hover = 2;
    } else {
      (void)item.Select(kind);
    }
  }
  return 0;
}

void Lists::Deselect() {
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  if (Bar_Used()) Bar.Deselect();
  for (int i = 0; i < Count; ++i) {
    if (Item[i]->Shown != 0) Item[i]->Deselect();
  }
}

int Lists::Read() {
  Check_Init("List::Read");
  if (W <= 0 || H <= 0) return -1;
  if ((Flags & Tools_Disabled) != 0 || Count == 0) return -1;
  int cx = 0;
  int cy = 0;
  (void)Cursor(&cx, &cy);
  if (!In_Rect(cx, cy)) return -1;
  for (int i = 0; i < Count; ++i) {
    const Buttons& item = *Item[i];
    if ((item.Flags & Tools_Disabled) != 0) continue;
    const int ix = Item_X + i * Step_X;
    const int iy = Item_Y + i * Step_Y;
    // Both edges count, so the gap pixel belongs to an item: at width 74 and pitch 75 item 0
    // covers offsets 0 to 74 and item 1 starts at 75. A disabled item gives -1.
    if (cx >= ix && cx <= ix + item.W && cy >= iy && cy <= iy + item.H) return i;
  }
  return -1;
}

void Lists::Scroll(int n) {
  Check_Init("Lists::Scroll");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_Disabled) != 0) return;
  int cx = 0;
  int cy = 0;
  (void)Cursor(&cx, &cy);
  if (!In_Rect(cx, cy) || !Bar_Used()) return;
  // One bar step is one item pitch, as set by Init.
  Bar.Value = Bar.Scroll(n);
  Bar.Adjust();
  const short first = (Flags & Lists_Vertical) != 0 ? Item_Y : Item_X;
  if (first != static_cast<short>(Bar.Value)) Update();
}
