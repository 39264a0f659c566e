// Colour pickers: three sliders over colour ramps and a swatch that
// switches between red-green-blue and hue-lightness-saturation.
#include "vr/lib/widgets/vr_colors.h"

#include <cstdlib>

#include "support/utilcore/colour.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_picker.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;
using namespace vr_picker;

// Assembles a colour picker from child widgets and keeps them in step with one packed colour. Init
// places the children and ends in Adjust, which spreads Value over the sliders and the swatch.
// Select remembers the slider hit in Active; Read and Scroll move that slider and pack the three
// slider values into a colour, leaving Value for the caller to store.
void VR_Colors::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Colors)) return;
  Hover = 0;
  Defaults(*this);
  const vr_geometry::Picker_Layout layout = vr_geometry::Colors_Layout(X, Y, W, H, Bevel);
  // Of the picker's own style bits, the frame and swatch inherit just these two; the rest are
  // chosen per child.
  const std::int32_t kept = Style & (TOOL_HIDDEN | TOOL_FLAT);
  Child(*this, Frame, layout.frame, kept | TOOL_NO_FACE | TOOL_INERT);
  Frame.Name = Name;
  Frame.Color = Color;
  Frame.Init(Window);
  Child(*this, Swatch, layout.swatch, kept | TOOL_NO_FACE | TOOL_FACE_UNLIT);
  Swatch_Color(Swatch, Value);
  Swatch.Init(Window);
  const bool hls = (Style & TOOL_HLS) != 0;
  for (int i = 2; i >= 0; --i)
    Slider(*this, Sliders[i], layout.sliders[i], i, hls, (hls ? vr_texts::Names_Hls : vr_texts::Names_Rgb)[i]);
  Adjust();
}

void VR_Colors::Adjust() {
  Usage(*this, "VR_Colors::Adjust");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0 || Value == Shown_Value) return;
  float c[3];
  Unpack(Value, c);
  if ((Style & TOOL_HLS) != 0) RGB_to_HLS(c[0], c[1], c[2], &c[0], &c[1], &c[2]);
  for (int i = 0; i < 3; ++i) {
    Channels[i] = c[i];
    Sliders[i].Value = c[i];
    Sliders[i].Adjust();
  }
  Swatch_Color(Swatch, Value);
  // The swatch's colour is baked into its vertex colours, so it is rebuilt. A null window makes
  // Prologue keep the one stored earlier.
  Swatch.Init(nullptr);
  Shown_Value = Value;
}

void VR_Colors::Draw() {
  Usage(*this, "VR_Colors::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  Frame.Draw();
  for (VR_Valuators& s : Sliders) s.Draw();
  Swatch.Draw();
}

int VR_Colors::Select(int event, float u, float v) {
  Usage(*this, "VR_Colors::Select");
  if (W <= 0 || H <= 0) return 0;
  int answer = 0;
  if (vr_geometry::Hit(*this, u, v)) {
    const int on_swatch = Swatch.Select(0, u, v);
    if (on_swatch != 0 && (event & 0xF) != 0) {
      // The other model: new names and ramps, the same colour.
      for (VR_Valuators& s : Sliders) {
        std::free(s.Image);
        s.Image = nullptr;
      }
      // Switching the model leaves Value as it was. Without this the Adjust that ends Init would
      // find nothing new and leave the sliders at the other model's numbers.
      Shown_Value = Reapply;
      Style ^= TOOL_HLS;
      Init(nullptr);
      Draw();
    }
    // A point inside the picker but on no slider leaves Active null, and Read and Scroll then
    // answer 0. A point outside keeps the previous Active.
    Active = nullptr;
    for (VR_Valuators& s : Sliders) {
      if (s.Select(event & 0xF, u, v) == 1) {
        Active = &s;
        answer = 1;
      }
    }
  } else {
    for (VR_Valuators& s : Sliders) s.Deselect();
  }
  Hover = static_cast<std::int16_t>(answer);
  return Hover;
}

int VR_Colors::Is_Select(float u) {
  if (Hover != 0)
    for (VR_Valuators& s : Sliders) (void)s.Is_Select(u);
  return Hover;
}

void VR_Colors::Deselect() {
  Hover = 0;
  if ((Style & TOOL_FLAT) != 0) return;
  for (VR_Valuators& s : Sliders) s.Deselect();
}

// Takes the colour from the sliders, not from Value. Channels keeps the numbers in the picker's
// model; the conversion goes into a separate array.
std::uint32_t VR_Colors::Packed() {
  for (int i = 0; i < 3; ++i) Channels[i] = Sliders[i].Value;
  float rgb[3] = {Channels[0], Channels[1], Channels[2]};
  if ((Style & TOOL_HLS) != 0) HLS_to_RGB(Channels[0], Channels[1], Channels[2], &rgb[0], &rgb[1], &rgb[2]);
  return Pack(rgb);
}

// An answer of 0 can also be black, so it does not by itself tell the caller that no slider was
// active.
std::uint32_t VR_Colors::Read() {
  Usage(*this, "VR_Colors::Read");
  if (W < 1 || H < 1 || (Style & TOOL_INERT) != 0 || Active == nullptr) return 0;
  Active->Value = Active->Read();
  Active->Adjust();
  return Packed();
}

std::uint32_t VR_Colors::Scroll(float amount) {
  Usage(*this, "VR_Colors::Scroll");
  if (W < 1 || H < 1 || (Style & TOOL_INERT) != 0 || Active == nullptr) return 0;
  Active->Value = Active->Scroll(amount);
  Active->Adjust();
  return Packed();
}
