// Grey-to-colour mapping and the real value of a stored grey level.
#include "core/model/grey_mapping.h"

#include <algorithm>
#include <cmath>

#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "imgconv/core/pixel_access.h"
#include "plugin_api/names/system_grey_names.h"
#include "plugin_api/names/system_lut_names.h"
#include "plugin_api/names/system_palette_names.h"

namespace {

// The words these variables name are looked up in Prepare and nowhere else here. Color works from
// what Prepare stored, so a new window, map size or map index takes effect only after the next
// Prepare.
Model_Variable color_val_min(var_names::COLOR_VAL_MIN);
Model_Variable color_val_max(var_names::COLOR_VAL_MAX);
Model_Variable colormap_size(var_names::COLORMAP_GLI_SIZE);
Model_Variable colormap_cur(var_names::COLORMAP_GLI_CUR);
Model_Variable colormap_nb(var_names::COLORMAP_GLI_NB);
Model_Variable colormap_pt(var_names::COLORMAP_GLI_PT);
Model_Variable colormap_fill(var_names::COLORMAP_GLI_FILL);
Model_Variable colormap_invalid(var_names::COLORMAP_GLI_INVALID);
Model_Variable color_component(var_names::GLI_COLOR_COMPONENT);
Model_Variable color_display(var_names::GLI_COLOR_DISPLAY);

constexpr float kDefaultLow = -1024.0f;
constexpr float kDefaultHigh = 4096.0f;

// Each argument is cut to its low byte, not saturated, so callers clamp first. Rgba(1, 2, 3, 4)
// gives 0x04030201.
std::uint32_t Rgba(int r, int g, int b, int a) {
  return std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) | (std::uint32_t(b & 0xFF) << 16) |
         (std::uint32_t(a & 0xFF) << 24);
}

// trunc of a float into int range, NaN as 0 (a zero slope or window yields it).
int Trunc(float f) {
  if (!(f == f)) return 0;
  // 2147483520 is the largest float below 2^31. The range tests come before the cast because
  // casting a float outside the int range is undefined.
  if (f >= 2147483520.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(f);
}

int Clamp_Byte(int n) { return n <= 0 ? 0 : (n >= 255 ? 255 : n); }

// Per thread, not a cache: the mapping this thread prepared last, which its
// next Fct_GLI_2_Color(value) calls use; each caller prepares before it maps.
thread_local Grey_Mapping thread_mapping;

}  // namespace

std::uint32_t Grey_Mapping::Prepare(std::uint8_t type, float slope, float intercept) {
  const float* low = color_val_min.As<float>();
  // A missing variable falls back to its own default, separately for each end. The result of the
  // five-argument form is dropped, so a caller that must know whether a colour map was found calls
  // that form itself.
  const float* high = color_val_max.As<float>();
  (void)Prepare(type, slope, intercept, low != nullptr ? *low : kDefaultLow, high != nullptr ? *high : kDefaultHigh);
  return 1;
}

std::uint32_t Grey_Mapping::Prepare(std::uint8_t type, float slope, float intercept, float low, float high) {
  // The window is held to the range of a byte, signed when bit 0x01 is set. A window wholly
  // outside collapses: 300 .. 400 becomes 255 .. 255 and takes the equal-ends case below.
  if ((type & 0x02) != 0) {
    const float lo = (type & 0x01) != 0 ? -128.0f : 0.0f;
    const float hi = (type & 0x01) != 0 ? 127.0f : 255.0f;
    low = std::clamp(low, lo, hi);
    high = std::clamp(high, lo, hi);
  }
  type_ = type;
  const auto* size = colormap_size.As<std::uint16_t>();
  // Never 0, since Color uses size_ - 1 as the last index. The map must hold at least this many
  // entries.
  size_ = size != nullptr && *size != 0 ? *size : 4096u;
  // An empty window would divide by zero, so the stored value passes through unscaled.
  if (low == high) {
    offset_ = 0.0f;
    scale_ = 1.0f;
  } else if ((type & 0x80) != 0) {
    // Colour components take no rescale and are spread over 0 .. 255. With a window of 51 .. 102
    // the scale is 5, so component 61 gives (61 - 51) * 5 = 50.
    offset_ = -low;
    scale_ = 255.0f / (high - low);
  } else {
    // Folds rescale and window into one add and one multiply: (v + offset) * scale equals (v *
    // slope + intercept - low) * size / (high - low). With slope 1, intercept -1024, window 0 ..
    // 2048 and 4096 entries, offset is -1024 and scale 2, so stored 1524 (real 500) lands on entry
    // 1000.
    offset_ = (intercept - low) / slope;
    scale_ = float(size_) / (high - low) * slope;
  }
  if ((type & 0x80) == 0) {
    // An array variable hands out the address of its array pointer; the
    // current index is a plain script variable, so it is checked against
    // the number of maps before it is used.
    auto* const* table = colormap_pt.As<std::uint32_t**>();
    const auto* cur = colormap_cur.As<std::uint16_t>();
    const auto* nb = colormap_nb.As<std::uint16_t>();
    // The 0 returns from here on leave type, size, offset and scale already new, while the map and
    // the four pointers below stay as they were.
    if (table == nullptr || *table == nullptr) return 0;
    const unsigned index = cur != nullptr ? *cur : 0u;
    if (nb != nullptr && index >= *nb) return 0;
    const std::uint32_t* map = (*table)[index];
    if (map == nullptr) return 0;
    map_ = map;
  }
  // Kept as pointers, each possibly null, and read through at every conversion.
  fill_ = colormap_fill.As<std::uint32_t>();
  invalid_ = colormap_invalid.As<std::uint32_t>();
  component_ = color_component.As<std::uint8_t>();
  display_ = color_display.As<std::uint8_t>();
  return 1;
}

int Grey_Mapping::Component(int c) const { return Trunc((float(c) + offset_) * scale_); }

// Handles packed samples with red in the low byte. Selector 0 maps all three components, 1 to 3
// pick red, green or blue, and 4 makes a weighted grey. Alpha is 255 minus the brightest output
// component, so black is opaque and full brightness has alpha 0.
std::uint32_t Grey_Mapping::Color_Sample(std::int32_t v) const {
  const int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
  const int component = component_ != nullptr ? *component_ : 0;
  const bool own_colour = display_ != nullptr && *display_ != 0;
  if (component == 0) {
    const int mr = Clamp_Byte(Component(r)), mg = Clamp_Byte(Component(g)), mb = Clamp_Byte(Component(b));
    return Rgba(mr, mg, mb, 255 - std::max({mr, mg, mb}));
  }
  if (component >= 1 && component <= 3 && own_colour) {
    const int m = Clamp_Byte(Component(component == 1 ? r : component == 2 ? g : b));
    return Rgba(component == 1 ? m : 0, component == 2 ? m : 0, component == 3 ? m : 0, 255 - m);
  }
  // An unknown selector returns the sample as stored, without window or alpha.
  if (component < 1 || component > 4) return std::uint32_t(v);
  int e = 0;
  if (component == 4) {
    // The components enter the sum unclamped and only the total is limited. Mapped values of 300,
    // 0, 0 give 89, where clamping red to 255 first would give 76.
    const float sum = 0.587f * float(Component(g)) + 0.299f * float(Component(r)) + 0.114f * float(Component(b));
    e = Trunc(sum);
  } else {
    e = Component(component == 1 ? r : component == 2 ? g : b);
  }
  if (e <= 0) return Rgba(0, 0, 0, 255);
  e = std::min(e, 255);
  return Rgba(e, e, e, 255 - e);
}

std::uint32_t Grey_Mapping::Color(std::int32_t v) const {
  // The two markers are tested before anything else, since as numbers they would map to the top
  // entry or be split into colour components.
  if (v == GLI_VALUE_INVALID) return invalid_ != nullptr ? *invalid_ : 0u;
  if (v == GLI_VALUE_FILL) return fill_ != nullptr ? *fill_ : 0u;
  if ((type_ & 0x80) != 0) return Color_Sample(v);
  if (map_ == nullptr) return 0;
  const int i = Trunc((float(v) + offset_) * scale_);
  // Values below the window, and the NaN a zero slope produces, end on the first entry; values
  // above it end on the last.
  if (i <= 0) return map_[0];
  return map_[std::min<std::uint32_t>(std::uint32_t(i), size_ - 1)];
}

std::uint32_t Fct_GLI_2_Color(std::uint8_t type, float slope, float intercept) {
  return thread_mapping.Prepare(type, slope, intercept);
}

std::uint32_t Fct_GLI_2_Color(std::uint8_t type, float slope, float intercept, float low, float high) {
  return thread_mapping.Prepare(type, slope, intercept, low, high);
}

// On a thread that has prepared nothing yet there is no map, and the result is 0.
std::uint32_t Fct_GLI_2_Color(int value) { return thread_mapping.Color(value); }

float Fct_GLI_2_Float(Vorlan_2D_Frame* frame, int value) {
  if (VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, "Fct_GLI_2_Float") == 0) return 0.0f;
  // Uses the frame's own rescale, so it needs no Prepare and leaves the thread's mapping alone.
  return Kest_Image_Int_2_Float(value, frame->Data_Type, frame->Rescale_Intercept, frame->Rescale_Slope);
}
