// Hue pickers: one hue slider over the hue ramp, and a swatch.
#include "support/utilcore/colour.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_picker.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;
using namespace vr_picker;

// Splits the widget into a hue slider on the left and an 80 wide swatch on the right, 5 apart.
// Adjust carries Value into Channels, the slider and the swatch. Select makes the slider Active,
// and Read and Scroll then move it and return a packed colour. Neither writes Value, so the swatch
// follows only after the caller stores the result there and calls Adjust.
void VR_Hues::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Hues)) return;
  Hover = 0;
  Defaults(*this);
  const vr_geometry::Hue_Layout layout = vr_geometry::Hues_Layout(X, Y, W, H);
  // The swatch takes just the hidden and flat bits from the picker and is inert whatever the
  // picker's style.
  Child(*this, Swatch, layout.swatch,
        (Style & (TOOL_HIDDEN | TOOL_FLAT)) | TOOL_NO_FACE | TOOL_FACE_UNLIT | TOOL_INERT);
  Swatch_Color(Swatch, Value);
  Swatch.Init(Window);
  Slider(*this, Sliders[0], layout.slider, 0, true, vr_texts::Names_Hls[0]);
  Adjust();
}

void VR_Hues::Adjust() {
  Usage(*this, "VR_Hues::Adjust");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0 || Value == Shown_Value) return;
  float c[3];
  Unpack(Value, c);
  RGB_to_HLS(c[0], c[1], c[2], &Channels[0], &Channels[1], &Channels[2]);
  Sliders[0].Value = Channels[0];
  Sliders[0].Adjust();
  Swatch_Color(Swatch, Value);
  // Rebuilds the swatch in its new colour; without a window argument it keeps the one from Init.
  Swatch.Init(nullptr);
  Shown_Value = Value;
}

void VR_Hues::Draw() {
  Usage(*this, "VR_Hues::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  Sliders[0].Draw();
  Swatch.Draw();
}

int VR_Hues::Select(int event, float u, float v) {
  Usage(*this, "VR_Hues::Select");
  if (W <= 0 || H <= 0) return 0;
  int answer = 0;
  if (vr_geometry::Hit(*this, u, v)) {
    // Cleared first, so a point on the swatch or in the gap leaves Read and Scroll answering 0. A
    // point outside the picker leaves Active as it was.
    Active = nullptr;
    if (Sliders[0].Select(event & 0xF, u, v) == 1) {
      Active = &Sliders[0];
      answer = 1;
    }
  } else {
    Sliders[0].Deselect();
  }
  Hover = static_cast<std::int16_t>(answer);
  return Hover;
}

int VR_Hues::Is_Select(float u) {
  if (Hover != 0) (void)Sliders[0].Is_Select(u);
  return Hover;
}

void VR_Hues::Deselect() {
  Hover = 0;
  if ((Style & TOOL_FLAT) == 0) Sliders[0].Deselect();
}

std::uint32_t VR_Hues::Packed() {
  // Only the hue comes from the slider; lightness and saturation stay as Adjust left them.
  Channels[0] = Sliders[0].Value;
  float rgb[3];
  HLS_to_RGB(Channels[0], Channels[1], Channels[2], &rgb[0], &rgb[1], &rgb[2]);
  return Pack(rgb);
}

std::uint32_t VR_Hues::Read() {
  Usage(*this, "VR_Hues::Read");
  if (W < 1 || H < 1 || (Style & TOOL_INERT) != 0 || Active == nullptr) return 0;
  Active->Value = Active->Read();
  Active->Adjust();
  return Packed();
}

std::uint32_t VR_Hues::Scroll(float amount) {
  Usage(*this, "VR_Hues::Scroll");
  if (W < 1 || H < 1 || (Style & TOOL_INERT) != 0 || Active == nullptr) return 0;
  Active->Value = Active->Scroll(amount);
  Active->Adjust();
  return Packed();
}
