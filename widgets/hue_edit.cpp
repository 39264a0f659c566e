// The one-slider hue picker; shares conversions and the swatch update with
// Color_Edit.
#include "widgets/hue_edit.h"

#include "support/utilcore/colour.h"
#include "widgets/color_edit.h"

using namespace color_edit_detail;

// State is set before the size and window tests, so a later Deselect is no longer stopped by State
// even when this call returns early.
void Hue_Edit::Init(Win_Handle window) {
  State |= 1;
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Hue_Edit::Init");
    return;
  }
  if (Value == 0) {
    const float red[3] = {0.0f, 0.5f, 1.0f};
    Value = Join(red, true);
  }
  Value_Drawn = Value;
  // R, G and B all 0 count as unset and become grey 170, so a black background cannot be asked for
  // this way.
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) {
    Color = Colors(170, 170, 170);
    Color.A = 0;
  }
  Make_Region();
  Z_Delete_Font(Window, Font);
  Font = Z_Create_Font(Window, Font_Name, Font_Weight, Font_Style, Font_Size);
  Font_Size_Made = Font_Size;
  short d = Border_Width();
  if (d > 2) d = 2;

  Box_Frame.X = X;
  Box_Frame.Y = Y;
  Box_Frame.W = W;
  Box_Frame.H = H;
  Box_Frame.Border = d;
  Box_Frame.Font_Name = Font_Name;
  Box_Frame.Font_Weight = Font_Weight;
  Box_Frame.Font_Size = Font_Size;
  Box_Frame.Color = Color;
  Box_Frame.Flags = (Flags & 0x60u) | Tools_Disabled;
  Box_Frame.Name = nullptr;
  Box_Frame.Init(Window);

  const int b = BUT_DIM;
  int x0, y0, w0, h0;
  // The swatch starts at x0 + w0 + 2 and is 2 * b wide. With W = 200 and d = 2 the slider starts
  // at X + 4 and the swatch ends at X + 196, so both sides keep a margin of 4.
  if (Border > 0) {
    x0 = X + d + 2;
    y0 = Y + d + 2;
    w0 = W - 2 * (b + d + 3);
    h0 = H - 2 * d - 4;
  } else {
    x0 = X;
    y0 = Y;
    w0 = W - 2 * b - SPACE;
    h0 = H;
    Box_Frame.Flags |= Tools_No_Frame | Tools_Disabled;
  }

  Box_Color.Flags = Flags;
  Box_Color.X = static_cast<short>(x0 + w0 + 2);
  Box_Color.Y = static_cast<short>(y0);
  Box_Color.W = static_cast<short>(2 * b);
  Box_Color.H = static_cast<short>(h0);
  Box_Color.Border = d;
  Box_Color.Color = Color;
  // Only a missing bitmap or a new height needs another allocation, because the swatch's width
  // does not depend on W.
  if (Box_Color.Graph_Normal == nullptr || H != Init_H) Box_Color.Alloc_Graph_Normal(Bitmap_Order(Value));
  Box_Color.Init(Window);

  Val_Hue.X = static_cast<short>(x0);
  Val_Hue.Y = static_cast<short>(y0);
  Val_Hue.W = static_cast<short>(w0);
  Val_Hue.H = static_cast<short>(h0);
  Val_Hue.Border = d;
  Val_Hue.Flags = Flags;
  Val_Hue.Range_Start = 0.0f;
  Val_Hue.Range_End = Color_Edit_Range_End;
  Val_Hue.Format = nullptr;
  Val_Hue.Name = Name != nullptr ? Name : "Hue";
  Val_Hue.Font_Name = Font_Name;
  Val_Hue.Font_Weight = Font_Weight;
  Val_Hue.Font_Style = Font_Style;
  Val_Hue.Font_Size = Font_Size;
  Val_Hue.Color = Color;
  Gradient(Val_Hue, W != Init_W || H != Init_H, Hue_Column);
  Val_Hue.Init(Window);
  // Stored last: the size tests above compare against the size of the previous Init.
  Init_W = W;
  Init_H = H;
}

void Hue_Edit::Draw() {
  Check_Init("Hue_Edit::Draw");
  if (W <= 0 || H <= 0) return;
  Value_Drawn = Value;
  if (Border > 0) {
    Box_Frame.Draw();
  } else {
    Box_Frame.Clear();
  }
  float f[3];
  Split(Value, true, f);
  Val_Hue.Value = f[0];
  Val_Hue.Draw();
  Box_Color.Draw();
  // With Tools_No_Frame the swatch is not filled with the colour here.
  if ((Flags & Tools_No_Frame) == 0) Update(*this, Value, Box_Color);
}

void Hue_Edit::Adjust() {
  Check_Init("Hue_Edit::Adjust");
  if (W <= 0 || H <= 0) return;
  if (Value == Value_Drawn || (Flags & Tools_Disabled) != 0) return;
  float f[3];
  Split(Value, true, f);
  // A change of light or saturation alone leaves the slider as it is and reaches only the swatch.
  if (Val_Hue.Value != f[0]) {
    Val_Hue.Value = f[0];
    Val_Hue.Adjust();
  }
  Update(*this, Value, Box_Color);
}

int Hue_Edit::Select(int event) {
  Check_Init("Hue_Edit::Select");
  if (W <= 0 || H <= 0) return 0;
  if ((Flags & Tools_Disabled) != 0) return 0;
  return Val_Hue.Select(event & Mouse_Event_Mask);
}

unsigned long Hue_Edit::Read() {
  Check_Init("Hue_Edit::Read");
  if (W <= 0 || H <= 0) return 0;
  float f[3];
  Split(Value, true, f);
  // Only the hue is taken from the slider; light and saturation come from Value. Off the slider,
  // the result is Value split and joined again.
  if (Val_Hue.Select(Mouse_Drag) != 0) f[0] = Val_Hue.Read();
  return Join(f, true);
}

unsigned long Hue_Edit::Scroll(int steps) {
  Check_Init("Hue_Edit::Scroll");
  if (W <= 0 || H <= 0) return 0;
  float f[3];
  Split(Value, true, f);
  if (Val_Hue.Select(Mouse_Hit_Test) == 0) return Value;
  f[0] = Val_Hue.Scroll(steps);
  // Value must be stored before Adjust, which compares it with Value_Drawn and returns when they
  // are equal.
  Value = Join(f, true);
  Adjust();
  return Value;
}

void Hue_Edit::Deselect() {
  if (State == 0 || W <= 0 || H <= 0 || (Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  Val_Hue.Deselect();
}
