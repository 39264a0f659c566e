// What the two colour pickers share: placing a child widget, building a
// slider over its ramp, and turning colours into slider values and back.
// Used by vr_colors.cpp and vr_hues.cpp only.
#pragma once

#include <cstdint>

#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_valuators.h"

namespace vr_picker {

// Shown_Value of a picker that must apply Value at its next Adjust: no
// packed colour has bits above 23.
inline constexpr std::uint32_t Reapply = 0x8FFFFFFFu;

// [no GL] The child's rectangle, style, bevel and font fields from its picker.
void Child(const VR_Tools& picker, VR_Tools& child, const vr_geometry::Rect& r, std::int32_t style);
// [no GL] The swatch's colour; its alpha is set so that black, which packs to
// 0, is not taken for "no colour" and shown in the default grey.
void Swatch_Color(VR_Boxs& swatch, std::uint32_t packed);
// [drawing thread] Slider `which` of a picker: its place, the picker's whole
// style, the range 0..0.99, `name`, no value text, its ramp (unless the
// picker is hidden or the slider has a picture), then its Init.
void Slider(const VR_Tools& picker, VR_Valuators& s, const vr_geometry::Rect& r, int which, bool hls,
            const char* name);
// [no GL] Each byte b of a packed colour as (b + 0.5) / 255, red first: the
// half keeps a byte read back through a slider from falling one short.
void Unpack(std::uint32_t packed, float out[3]);
// [no GL] Red, green and blue in 0..1 as bytes (x 255, truncated) packed
// 0x00BBGGRR.
std::uint32_t Pack(const float rgb[3]);

}  // namespace vr_picker
