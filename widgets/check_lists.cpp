// CheckLists: the rows are Buttons pairs: a label that only keeps the row's
// rectangle and caption, and the small check box painted by the kit.
#include "widgets/check_lists.h"

#include <cstdlib>
#include <new>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint32_t Caption_Black = Tools_Color_Black;
constexpr short Check_Border = 2;

}  // namespace

CheckLists::~CheckLists() { Free_Rows(); }

// Called by the destructor, by Init before it rebuilds and again when an allocation there fails.
// Nulling the pointers makes a repeated call harmless, and Count = 0 turns the row loops of Draw,
// Adjust, Select and Read into no-ops. Hover_Rows comes from calloc, hence free instead of
// delete[].
void CheckLists::Free_Rows() {
  delete[] Check;
  delete[] Label;
  std::free(Hover_Rows);
  Check = nullptr;
  Label = nullptr;
  Hover_Rows = nullptr;
  Count = 0;
}

// With Value 5, check mode ticks rows 0 and 2 (binary 101), while radio mode ticks row 5 alone.
// The shift needs i below 64, which the row limit in Init guarantees.
int CheckLists::Row_Ticked(int i) const {
  if ((Flags & CheckLists_Radio) != 0) return Value == static_cast<std::uint64_t>(i) ? 1 : 0;
  return ((Value >> i) & 1u) != 0 ? 1 : 0;
}

void CheckLists::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("CheckLists::Init");
    return;
  }
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  Free_Rows();
  (void)Make_Region();
  Make_Font();
  Init_W = W;
  Init_H = H;
  Init_Color = Color.get();

  Text_H = Z_Text_Height(Font);
  Char_W = static_cast<std::uint32_t>(Z_Text_Width(Font, "H"));
  // With Text_H 14, Row_H 0 gives rows of 16 and Row_H -20 gives rows of 20. The floor of 1
  // matters because the free height is divided by d further down.
  int d = Row_H == 0 ? Text_H + 2 : (Row_H < 0 ? -Row_H : Row_H);
  if (d < 1) d = 1;

  Box.Name = Name;
  Box.X = X;
  Box.Y = Y;
  Box.W = W;
  Box.H = H;
  Box.Color = Color;
  Box.Font_Size = Font_Size;
  Box.Font_Name = Font_Name;
  Box.Font_Weight = Font_Weight;
  Box.Font_Style = Font_Style;
  Box.Border = Border;
  Box.Clip_X = Clip_X;
  Box.Clip_Y = Clip_Y;
  Box.Clip_W = Clip_W;
  Box.Clip_H = Clip_H;
  Box.Flags = (Flags & 0x47771u) | Tools_Disabled;
  Box.Init(Window);

  if (List == nullptr) {
    Error_Fct(Window, Level_Trace, "%s", "Problems in CheckLists::Init()");
    Error_Fct(Window, Level_Trace, "%s", "device->List is empty");
    Error_Fct(Window, Level_Trace, "type: %s\n  name: %s", "CheckLists", Name != nullptr ? Name : "");
    Flags = 3;
    return;
  }
  int count = 0;
  while (List[count] != nullptr && List[count][0] != '\0') ++count;
  if (count > CheckLists_Max_Rows) {
    // Bits beyond the 64th would alias the first rows' bits.
    Error_Fct(Window, Level_Warning, "CheckLists::Init: %d rows, only the first %d are shown (name: %s)", count,
              CheckLists_Max_Rows, Name != nullptr ? Name : "");
    count = CheckLists_Max_Rows;
  }
  if (count == 0) {
    Value_Drawn = Value;
    return;
  }
  Hover_Rows = static_cast<short*>(std::calloc(static_cast<size_t>(count), sizeof(short)));
  Check = new (std::nothrow) Buttons[count];
  Label = new (std::nothrow) Buttons[count];
  // One allocation may fail while the others succeed; Free_Rows copes with the mix because
  // releasing a null pointer does nothing.
  if (Hover_Rows == nullptr || Check == nullptr || Label == nullptr) {
    MEMORY_ERROR_NEW();
    Free_Rows();
    return;
  }
  // Set only once all three arrays exist, since the other methods index them up to Count without a
  // null check.
  Count = static_cast<short>(count);

  const int c = Border_Width();
  const int h = Box.W - 2 * c - 4;
  int l = Box.H - 2 * c - 4;
  if (Name != nullptr && (Flags & CheckLists_No_Caption_Line) == 0) l -= Text_H + 2 * c;
  // h is the usable width and l the usable height; a becomes the rows per column and m the number
  // of columns, rounded up. With l = 100, d = 16 and 14 rows, a = 6 and m = 13 / 6 + 1 = 3. a
  // stays at least 1 even when l is too small, so the divisions by it never meet zero.
  int a = l / d > 1 ? l / d : 1;
  if (a > Count) a = Count;
  int m = (Count - 1) / a + 1;
  if ((Flags & CheckLists_One_Column) != 0) {
    a = Count;
    m = 1;
  }
  const int v = h / m;
  int x0 = Box.X + c + 2;
  if (Name != nullptr && (Flags & CheckLists_Caption_Left) != 0) x0 += Z_Text_Width(Font, Name) + SPACE;
  // Centres the rows in the free height: 6 rows of 16 in 100 leave an offset of 2.
  const int offset = (Flags & CheckLists_Rows_Bottom) != 0 ? 0 : (l - d * a) / 2;

  for (int i = 0; i < Count; ++i) {
    // A column fills from the top before the next one starts. Y grows upwards, so with a = 6 and d
    // = 16 row 0 is 80 above the lowest row, row 5 is the lowest, and row 6 starts the next column
    // at 80 again.
    const int j = i / a;
    const int k = i % a;
    Buttons& label = Label[i];
    label.Flags = 0x11;
    (void)label.Set_Name("%s", List[i]);
    label.X = static_cast<short>(x0 + v * j);
    label.Y = static_cast<short>(Box.Y + c + 2 + offset + d * (a - k - 1));
    label.W = static_cast<short>(v);
    label.H = static_cast<short>(d);
    label.Font_Size = Font_Size;
    label.Font_Name = Font_Name;
    label.Font_Weight = Font_Weight;
    label.Clip_X = Clip_X;
    label.Clip_Y = Clip_Y;
    label.Clip_W = Clip_W;
    label.Clip_H = Clip_H;
    label.Init(Window);

    Buttons& box = Check[i];
    // Flags of exactly 0 mark an active row; Draw and Adjust test for that before they paint a
    // mark.
    box.Flags = (Active != nullptr && Active[i] == 0) ? 0x23u : 0u;
    box.Border = Check_Border;
    box.X = static_cast<short>(label.X + 1);
    box.Y = static_cast<short>(label.Y + 1);
    box.W = static_cast<short>(Text_H - 2);
    box.H = static_cast<short>(Text_H - 2);
    box.Font_Size = Font_Size;
    box.Font_Name = Font_Name;
    box.Font_Weight = Font_Weight;
    box.Clip_X = Clip_X;
    box.Clip_Y = Clip_Y;
    box.Clip_W = Clip_W;
    box.Clip_H = Clip_H;
    if (Item_Colors != nullptr) box.Set_Color(static_cast<unsigned int>(Item_Colors[i]));
    box.Value = static_cast<short>(Row_Ticked(i));
    box.Init(Window);
  }
  Value_Drawn = Value;
}

// The text comes from the Label, the position from the check box; box.Y - 1 is the label's own Y
// again. Without a working bracket nothing is painted.
void CheckLists::Paint_Caption(int i, std::uint32_t color) {
  const Buttons& box = Check[i];
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  Current_Color = color;
  (void)Z_Text_Tabbed(Font, box.X + box.W + SPACE, box.Y - 1, Label[i].Name);
}

// The limits are left, right, bottom and top inside the border: a 12 by 12 box at (10, 20) is
// filled from x 13 to 20 and y 22 to 29.
void CheckLists::Paint_Mark(int i) {
  Buttons& box = Check[i];
  const short b = Check_Border;
  box.Fill_Yellow(static_cast<short>(box.X + b + 1), static_cast<short>(box.X + box.W - b),
                  static_cast<short>(box.Y + b), static_cast<short>(box.Y + box.H - b - 1));
}

void CheckLists::Paint_Row_Normal(int i) {
  Buttons& box = Check[i];
  Paint_Caption(i, Caption_Black);
  if (Row_Ticked(i) && !Row_Inactive(i)) {
    Paint_Mark(i);
  } else {
    box.Fill_Select(0, box.Graph_Normal_Use, box.Flags, static_cast<short>(box.Border_Width() + 1), box.X,
                    static_cast<short>(box.X + box.W), box.Y, static_cast<short>(box.Y + box.H));
  }
}

void CheckLists::Draw() {
  Check_Init("CheckList::Draw");
  if (W <= 0 || H <= 0) return;
  const bool inactive = (Flags & Tools_Disabled) != 0;
  if (!inactive) {
    for (int i = 0; i < Count; ++i) Check[i].Value = static_cast<short>(Row_Ticked(i));
  }
  if ((Flags & Tools_Outline) != 0) {
    if ((Flags & Tools_Transparent) == 0) Box.Draw();
    for (int i = 0; i < Count; ++i) {
      Paint_Caption(i, Tools_Color_Caption_Blue);
      // Flags also record whether the row is active, so they are replaced for this one Draw call
      // and then put back.
      const std::uint32_t keep = Check[i].Flags;
      Check[i].Flags = Tools_Outline;
      Check[i].Draw();
      Check[i].Flags = keep;
    }
    Value_Drawn = Value;
    return;
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  if ((Flags & Tools_Transparent) == 0) Box.Draw();
  for (int i = 0; i < Count; ++i) {
    Paint_Caption(i, Row_Inactive(i) ? Tools_Color_Caption_Blue : Caption_Black);
    Check[i].Draw();
    if (Check[i].Flags == 0 && Row_Ticked(i)) Paint_Mark(i);
  }
  Value_Drawn = Value;
}

void CheckLists::Adjust() {
  Check_Init("CheckList::Adjust");
  if (W <= 0 || H <= 0) return;
  if (Value == Value_Drawn || (Flags & Tools_Disabled) != 0) return;
  if ((Flags & CheckLists_Radio) != 0) {
    // A radio index without a row, such as a stored -1, is ignored: the previous choice stays
    // shown and Value_Drawn keeps naming it.
    if (static_cast<std::int64_t>(Value) < 0 || Value >= static_cast<std::uint64_t>(Count)) return;
  }
  for (int i = 0; i < Count; ++i) Check[i].Value = static_cast<short>(Row_Ticked(i));
  // Recorded before the frame test, so a frameless list keeps its box states current without
  // painting.
  Value_Drawn = Value;
  if ((Flags & Tools_No_Frame) != 0) return;
  for (int i = 0; i < Count; ++i) {
    Check[i].Draw();
    if (Check[i].Flags == 0 && Row_Ticked(i)) Paint_Mark(i);
  }
}

// Hover_Rows makes painting happen on changes only: entering a row moves its entry from 0 or 2 to
// 1 and paints the hover look, leaving moves it from 1 to 2 and restores the normal look. Further
// mouse moves within the same row paint nothing.
int CheckLists::Select(int event) {
  Check_Init("CheckList::Select");
  if (W <= 0 || H <= 0) return 0;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const int inside = In_Rect(x, y);
  // A hit test is answered for the whole list rectangle, before the disabled test and without
  // touching the hover state.
  if ((event & Mouse_Event_Mask) == Mouse_Hit_Test) return inside;
  if ((Flags & Tools_Disabled) != 0) return 0;
  int result = 0;
  for (int i = 0; i < Count; ++i) {
    const bool on_row = inside && Label[i].In_Rect(x, y);
    if (on_row) {
      result = 1;
      if (Hover_Rows[i] == 1) continue;
      Hover_Rows[i] = 1;
      if ((Flags & Tools_No_Frame) != 0 || Row_Inactive(i)) continue;
      Buttons& box = Check[i];
      Paint_Caption(i, Tools_Color_Hover);
      box.Fill_Select(1, box.Graph_Select_Use, box.Flags, static_cast<short>(box.Border_Width() + 1), box.X,
                      static_cast<short>(box.X + box.W), box.Y, static_cast<short>(box.Y + box.H));
    } else if (Hover_Rows[i] == 1) {
      Hover_Rows[i] = 2;
      if (inside && (Flags & Tools_No_Frame) != 0) continue;
      Paint_Row_Normal(i);
    }
  }
  return result;
}

void CheckLists::Deselect() {
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & Tools_No_Frame) != 0) return;
  for (int i = 0; i < Count; ++i) {
    if (Hover_Rows[i] == 1 && !Row_Inactive(i)) Paint_Row_Normal(i);
  }
}

// Computes what Value would become and stores nothing. Check mode flips the row's bit: from Value
// 5, a click on row 1 gives 7 and on row 2 gives 1. Radio mode gives the row index, so a click on
// the chosen row leaves Adjust nothing to do.
std::int64_t CheckLists::Read() {
  Check_Init("CheckList::Read");
  if (W <= 0 || H <= 0) return -1;
  if ((Flags & Tools_Disabled) != 0) return -1;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  if (!In_Rect(x, y)) return -1;
  for (int i = 0; i < Count; ++i) {
    if (!Label[i].In_Rect(x, y)) continue;
    if ((Flags & CheckLists_Radio) != 0) return i;
    return static_cast<std::int64_t>(Value ^ (std::uint64_t{1} << i));
  }
  return -1;
}
