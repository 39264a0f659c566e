// The pieces both colour pickers are built from.
#include "vr/lib/widgets/vr_picker.h"

#include <cmath>

namespace vr_picker {

namespace {

// The sliders stop short of 1, so the ramp's last step is never reached.
constexpr float Slider_Max = 0.99f;

}  // namespace

// Sets up the children of a colour picker and converts between packed colours, red in the lowest
// byte, and three floats. Slider runs Child first, then sets range, name and ramp, because Init
// comes last and builds from them.
void Child(const VR_Tools& picker, VR_Tools& child, const vr_geometry::Rect& r, std::int32_t style) {
  child.X = static_cast<std::int16_t>(r.x);
  child.Y = static_cast<std::int16_t>(r.y);
  child.W = static_cast<std::int16_t>(r.w);
  child.H = static_cast<std::int16_t>(r.h);
  child.Style = style;
  child.Bevel = picker.Bevel;
  child.Font_Face = picker.Font_Face;
  child.Font_Weight = picker.Font_Weight;
  child.Font_Style = picker.Font_Style;
  child.Font_Size = picker.Font_Size;
}

void Swatch_Color(VR_Boxs& swatch, std::uint32_t packed) {
  swatch.Set_Color(packed);
  swatch.Color.A = 255;
}

void Slider(const VR_Tools& picker, VR_Valuators& s, const vr_geometry::Rect& r, int which, bool hls,
            const char* name) {
  Child(picker, s, r, picker.Style);
  s.Min = 0.0f;
  s.Max = Slider_Max;
  (void)s.Set_Name("%s", name);
  s.Format = nullptr;
  // The ramp is made once and kept by later calls; a hidden picker makes none.
  if ((picker.Style & TOOL_HIDDEN) == 0 && s.Image == nullptr) s.Image = vr_geometry::Ramp(which, hls, s.W, s.H);
  s.Init(picker.Window);
}

void Unpack(std::uint32_t packed, float out[3]) {
  // The half step survives the truncation in Pack: 128 becomes 128.5 / 255, which times 255 is cut
  // back to 128.
  for (int i = 0; i < 3; ++i) out[i] = (static_cast<float>((packed >> (8 * i)) & 0xFFu) + 0.5f) / 255.0f;
}

std::uint32_t Pack(const float rgb[3]) {
  std::uint32_t packed = 0;
  for (int i = 0; i < 3; ++i) {
    float v = rgb[i] * 255.0f;
    // Written as a negated test so that a NaN also becomes 0 before the integer cast.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    packed |= static_cast<std::uint32_t>(v) << (8 * i);
  }
  return packed;
}

}  // namespace vr_picker
