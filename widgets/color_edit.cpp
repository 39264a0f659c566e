// The three-slider colour picker, and the pieces it shares with Hue_Edit.
#include "widgets/color_edit.h"

#include <cstdlib>

#include "support/utilcore/colour.h"

namespace color_edit_detail {

namespace {
// The range tests come before the cast because converting an out-of-range float to an unsigned
// integer is undefined. 0.99 gives 252.45 and so 252.
std::uint32_t Byte_Of(float f) {
  const float v = f * 255.0f;
  if (!(v > 0.0f)) return 0;  // NaN included
  return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}
}  // namespace

// The half step puts each channel in the middle of its truncation interval, so in RGB a byte
// survives Split and Join: 100 becomes 100.5 / 255, which times 255 truncates to 100 again. 255
// lands just above 1 and Byte_Of clamps it back. Alpha is dropped.
void Split(std::uint32_t value, bool hls, float out[3]) {
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = (static_cast<float>((value >> (8 * i)) & 0xFFu) + 0.5f) / 255.0f;
  if (hls) {
    RGB_to_HLS(c[0], c[1], c[2], &out[0], &out[1], &out[2]);
  } else {
    for (int i = 0; i < 3; ++i) out[i] = c[i];
  }
}

std::uint32_t Join(const float in[3], bool hls) {
  float c[3] = {in[0], in[1], in[2]};
  if (hls) HLS_to_RGB(in[0], in[1], in[2], &c[0], &c[1], &c[2]);
  return Byte_Of(c[0]) | (Byte_Of(c[1]) << 8) | (Byte_Of(c[2]) << 16) | 0xFF000000u;
}

// Swapping bytes 0 and 2 is its own inverse: 0xFF112233 becomes 0xFF332211, and a second call
// restores it.
std::uint32_t Bitmap_Order(std::uint32_t value) {
  return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}

std::uint32_t Hue_Column(int k, int w) {
  float r = 0, g = 0, b = 0;
  HLS_to_RGB(static_cast<float>(k) / static_cast<float>(w), 0.5f, 1.0f, &r, &g, &b);
  return Byte_Of(b) | (Byte_Of(g) << 8) | (Byte_Of(r) << 16) | 0xFF000000u;
}

// The bitmap is allocated only when needed but refilled on each call, which is how a switch of
// colour model gets new gradients at an unchanged size. If the allocation fails, the slider is
// left without a gradient.
void Gradient(Valuators& slider, bool resized, std::uint32_t (*color_of)(int k, int w)) {
  if (slider.W <= 0 || slider.H <= 0) return;
  if (slider.Graph_Normal == nullptr || resized) {
    // Both looks share one array: drop the alias so the old array is freed once.
    if (slider.Graph_Select == slider.Graph_Normal) slider.Graph_Select = nullptr;
    if (slider.Alloc_Graph_Normal(0xAAAAAA) == 0) return;
  }
  const int w = slider.W;
  for (int k = 0; k < w; ++k) {
    const std::uint32_t p = color_of(k, w);
    for (int row = 0; row < slider.H; ++row) slider.Graph_Normal[static_cast<std::size_t>(row) * w + k] = p;
  }
  // A separate select bitmap is released before its pointer is overwritten, or it would leak; from
  // here on both pointers name one array.
  if (slider.Graph_Select != slider.Graph_Normal) {
    slider.Free(slider.Graph_Select);
    slider.Graph_Select = slider.Graph_Normal;
  }
}

void Update(const Tools& owner, std::uint32_t value, Boxs& swatch) {
  if (owner.W <= 0 || owner.H <= 0 || swatch.Graph_Normal_Use == nullptr) return;
  if (swatch.W <= 0 || swatch.H <= 0) return;
  const std::uint32_t p = Bitmap_Order(value);
  // The swatch is filled with a single colour, so its first pixel tells what the whole bitmap
  // holds.
  if (swatch.Graph_Normal_Use[0] == p) return;
  const std::size_t n = static_cast<std::size_t>(swatch.W) * static_cast<std::size_t>(swatch.H);
  for (std::size_t i = 0; i < n; ++i) swatch.Graph_Normal_Use[i] = p;
  swatch.Hover = 0;
  swatch.Select(Mouse_Drag);
}

}  // namespace color_edit_detail

using namespace color_edit_detail;

namespace {

// Bitmap order puts red in bits 16-23. With w = 200 the last column is k = 199 and its byte 199 *
// 255 / 200 = 253, so the ramp ends just short of 255.
std::uint32_t Red_Column(int k, int w) { return static_cast<std::uint32_t>(k * 255 / w) << 16 | 0xFF000000u; }
std::uint32_t Green_Column(int k, int w) { return static_cast<std::uint32_t>(k * 255 / w) << 8 | 0xFF000000u; }
std::uint32_t Blue_Column(int k, int w) { return static_cast<std::uint32_t>(k * 255 / w) | 0xFF000000u; }
std::uint32_t Grey_Column(int k, int w) {
  const std::uint32_t c = static_cast<std::uint32_t>(k * 255 / w);
  return c | (c << 8) | (c << 16) | 0xFF000000u;
}
// Red stays at 255 while green and blue fall together, running from white to nearly pure red
// whatever hue is currently set.
std::uint32_t Saturation_Column(int k, int w) {
  const std::uint32_t c = 255u - static_cast<std::uint32_t>(k * 255 / w);
  return c | (c << 8) | (0xFFu << 16) | 0xFF000000u;
}

void Copy_Font(const Tools& from, Tools& to) {
  to.Font_Name = from.Font_Name;
  to.Font_Weight = from.Font_Weight;
  to.Font_Style = from.Font_Style;
  to.Font_Size = from.Font_Size;
}

}  // namespace

// May run repeatedly, and Select runs it to switch the model: the old font is released, the parts
// are laid out afresh, and the gradient bitmaps are reused unless the size changed.
void Color_Edit::Init(Win_Handle window) {
  State |= 1;
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Color_Edit::Init");
    return;
  }
  Value_Drawn = Value;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) {
    Color = Colors(170, 170, 170);
    Color.A = 0;
  }
  Make_Region();
  Z_Delete_Font(Window, Font);
  Font = Z_Create_Font(Window, Font_Name, Font_Weight, Font_Style, Font_Size);
  Font_Size_Made = Font_Size;
  int t = 0;
  {
    Z_Bracket bracket(Window);
    t = Z_Text_Height(Font);
  }
  const short d = Border_Width();
  const bool hls = (Flags & Color_Edit_HLS) != 0;
  const bool button = (Flags & Color_Edit_Mode_Button) != 0;

  Box_Frame.Name = Name;
  Box_Frame.X = X;
  Box_Frame.Y = Y;
  Box_Frame.W = W;
  Box_Frame.H = H;
  Box_Frame.Border = d;
  Copy_Font(*this, Box_Frame);
  Box_Frame.Color = Color;
  Box_Frame.Flags = (Flags & 0x31u) | Tools_Flat | Tools_Disabled;
  Box_Frame.Init(Window);

  const int b = BUT_DIM;
  const int s = SPACE;
  int x0, y0, w0, h0;
  if (Border > 0) {
    // The sliders get what the margins, a gap of 2 and the swatch leave over. With W = 300, d = 2
    // and b = 20, w0 is 250: sliders span 4 to 254 from X, the swatch 256 to 296, and a margin of
    // 4 remains.
    x0 = X + d + 2;
    y0 = Y + d + 2;
    w0 = W - 2 * (b + 3 + d);
    h0 = H - 2 * (d + 2);
    // Y grows upwards, so reducing the height alone frees the caption line at the top.
    if (Name != nullptr) h0 -= t + 3;
  } else {
    x0 = X;
    y0 = Y;
    w0 = W - 2 * (b + 1);
    h0 = H;
    Box_Frame.Flags |= Tools_No_Frame | Tools_Disabled;
  }
  // Makes room for the button's b - s and another gap of 2. Continuing with s = 4, w0 drops to
  // 232, the swatch moves to 238 and the button spans 280 to 296.
  if (button) w0 += s - b - 2;

  Box_Color.Flags = Box_Frame.Flags;
  Box_Color.X = static_cast<short>(x0 + w0 + 2);
  Box_Color.Y = static_cast<short>(y0);
  Box_Color.W = static_cast<short>(2 * b);
  Box_Color.H = static_cast<short>(h0);
  Box_Color.Border = d;
  Box_Color.Color = Color;
  if ((Box_Color.Flags & Tools_No_Frame) == 0 && (Box_Color.Graph_Normal == nullptr || H != Init_H)) {
    Box_Color.Alloc_Graph_Normal(Bitmap_Order(Value));
  }
  Box_Color.Init(Window);

  if (button) {
    Button_Mode.X = static_cast<short>(Box_Color.X + 2 * b + 2);
    Button_Mode.Y = static_cast<short>(y0);
    Button_Mode.W = static_cast<short>(b - s);
    Button_Mode.H = static_cast<short>(h0);
    Button_Mode.Border = d;
    Button_Mode.Flags = Flags | Tools_Vertical;
    Copy_Font(*this, Button_Mode);
    Button_Mode.Init(Window);
    // Names the model in use, not the one a press would switch to.
    Button_Mode.Name = hls ? "HLS" : "RGB";
  }

  // Three sliders with two gaps of 2 share h0, and the top one takes the rounding remainder: h0 =
  // 60 gives t3 = 18, so the heights are 20, 18 and 18 from the top.
  const int t3 = (h0 - 4) / 3;
  Valuators* sliders[3] = {&Val_1, &Val_2, &Val_3};
  const int ys[3] = {y0 + 2 * (t3 + 2), y0 + t3 + 2, y0};
  const int hs[3] = {h0 - 2 * (t3 + 2), t3, t3};
  static const char* const rgb_names[3] = {"Red", "Green", "Blue"};
  static const char* const hls_names[3] = {"Hue", "Light", "Saturation"};
  using Column = std::uint32_t (*)(int, int);
  const Column rgb_columns[3] = {Red_Column, Green_Column, Blue_Column};
  const Column hls_columns[3] = {Hue_Column, Grey_Column, Saturation_Column};
  // Has to be worked out before Init_W and Init_H are updated at the end, or resized sliders would
  // keep bitmaps of the old size.
  const bool resized = W != Init_W || H != Init_H;
  for (int i = 0; i < 3; ++i) {
    Valuators& v = *sliders[i];
    v.X = static_cast<short>(x0);
    v.Y = static_cast<short>(ys[i]);
    v.W = static_cast<short>(w0);
    v.H = static_cast<short>(hs[i]);
    v.Border = d;
    v.Flags = Flags;
    v.Range_Start = 0.0f;
    v.Range_End = Color_Edit_Range_End;
    v.Format = nullptr;
    v.Name = hls ? hls_names[i] : rgb_names[i];
    Copy_Font(*this, v);
    v.Color = Color;
    if ((v.Flags & Tools_No_Frame) == 0) Gradient(v, resized, hls ? hls_columns[i] : rgb_columns[i]);
    v.Init(Window);
  }
  Init_W = W;
  Init_H = H;
}

void Color_Edit::Draw() {
  Check_Init("Color_Edit::Draw");
  if (W <= 0 || H <= 0) return;
  Value_Drawn = Value;
  const bool button = (Flags & Color_Edit_Mode_Button) != 0;
  if ((Flags & Tools_Outline) != 0) {
    Box_Frame.Draw();
    Val_1.Draw();
    Val_2.Draw();
    Val_3.Draw();
    Box_Color.Draw();
    if (button) Button_Mode.Draw();
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  Box_Frame.Draw();
  float f[3];
  Split(Value, (Flags & Color_Edit_HLS) != 0, f);
  Val_1.Value = f[0];
  Val_2.Value = f[1];
  Val_3.Value = f[2];
  Val_1.Draw();
  Val_2.Draw();
  Val_3.Draw();
  Box_Color.Draw();
  if (button) Button_Mode.Draw();
  Update(*this, Value, Box_Color);
}

void Color_Edit::Adjust() {
  Check_Init("Color_Edit::Adjust");
  if (W <= 0 || H <= 0) return;
  if (Value == Value_Drawn || (Flags & Tools_Disabled) != 0) return;
  float f[3];
  Split(Value, (Flags & Color_Edit_HLS) != 0, f);
  Valuators* sliders[3] = {&Val_1, &Val_2, &Val_3};
  for (int i = 0; i < 3; ++i) {
    // Sliders whose value is unchanged are skipped, so an RGB drag repaints just the one that
    // moved.
    if (sliders[i]->Value != f[i]) {
      sliders[i]->Value = f[i];
      sliders[i]->Adjust();
    }
  }
  Value_Drawn = Value;
  Update(*this, Value, Box_Color);
}

int Color_Edit::Select(int event) {
  Check_Init("Color_Edit::Select");
  if (W <= 0 || H <= 0) return 0;
  if ((Flags & Tools_Disabled) != 0) return 0;
  const int e = event & Mouse_Event_Mask;
  if (Val_1.Select(e) != 0 || Val_2.Select(e) != 0 || Val_3.Select(e) != 0) return 1;
  // The button gets other events too, but only a press switches. Init(nullptr) keeps the window
  // and gives the sliders their new names and gradients, while Value is untouched, so the colour
  // stays the same across the switch.
  if ((Flags & Color_Edit_Mode_Button) != 0 && Button_Mode.Select(e) != 0 && e == Mouse_Press) {
    Flags ^= Color_Edit_HLS;
    Init(nullptr);
    Draw();
  }
  return 0;
}

// Starts from the channels of Value and replaces the one whose slider is hit. In RGB, with Value
// 0xFF0000FF and the green slider read at 0.5, the result is 0xFF007FFF.
unsigned long Color_Edit::Read() {
  Check_Init("Color_Edit::Read");
  if (W <= 0 || H <= 0) return 0;
  const bool hls = (Flags & Color_Edit_HLS) != 0;
  float f[3];
  Split(Value, hls, f);
  Valuators* sliders[3] = {&Val_1, &Val_2, &Val_3};
  for (int i = 0; i < 3; ++i) {
    if (sliders[i]->Select(Mouse_Drag) != 0) f[i] = sliders[i]->Read();
  }
  return Join(f, hls);
}

unsigned long Color_Edit::Scroll(int steps) {
  Check_Init("Color_Edit::Scroll");
  if (W <= 0 || H <= 0) return 0;
  const bool hls = (Flags & Color_Edit_HLS) != 0;
  float f[3];
  Split(Value, hls, f);
  Valuators* sliders[3] = {&Val_1, &Val_2, &Val_3};
  bool hit = false;
  for (int i = 0; i < 3; ++i) {
    if (sliders[i]->Select(Mouse_Hit_Test) != 0) {
      f[i] = sliders[i]->Scroll(steps);
      hit = true;
    }
  }
  // Leaving before Join keeps Value bit for bit, including an alpha other than 255.
  if (!hit) return Value;
  Value = Join(f, hls);
  Adjust();
  return Value;
}

void Color_Edit::Deselect() {
  if (State == 0 || W <= 0 || H <= 0 || (Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  Val_1.Deselect();
  Val_2.Deselect();
  Val_3.Deselect();
  if ((Flags & Color_Edit_Mode_Button) != 0) Button_Mode.Deselect();
}
