// The headset colour editors: VR_Colors, a framed panel of three sliders
// (red, green, blue, or hue, lightness, saturation with TOOL_HLS) whose
// tracks show colour ramps, beside a swatch of the colour that switches
// the model when clicked; VR_Hues, one hue slider beside a swatch.
//
// Value is a packed colour 0x00BBGGRR. Read and Scroll answer the colour
// with the slider last hit set to the value under the ray (or scrolled);
// the caller stores it in Value and calls Adjust, which moves the other
// sliders and repaints the swatch. The sliders stop at 0.99, so a channel
// of 253 or more comes back as 252; other channels come back unchanged.
//
// [drawing thread] for every method; see vr_tools.h.
#pragma once

#include <cstdint>

#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_tools.h"
#include "vr/lib/widgets/vr_valuators.h"

class VR_Colors : public VR_Tools {
 public:
  std::uint32_t Value = 0;           // the colour; set by the caller
  std::int16_t Hover = 0;            // 1 while a slider is under the ray
  std::uint32_t Shown_Value = 0;     // the colour last applied by Adjust
  float Channels[3] = {};            // the sliders' values, 0..1, in the picker's model
  VR_Valuators* Active = nullptr;    // the slider last hit by Select
  VR_Boxs Frame;                     // ring and walls only, around the sliders
  VR_Boxs Swatch;                    // shows the colour; a click switches the model
  VR_Valuators Sliders[3];           // [0] "Red"/"Hue" on top ... [2] "Blue"/"Saturation"

  // Lays out and builds the frame, the swatch and the sliders (with their
  // ramps unless TOOL_HIDDEN), then Adjust.
  void Init(Win_Handle window);
  // Shows Value on the sliders and the swatch (nothing when it is shown).
  void Adjust();
  // The frame, the sliders and the swatch.
  void Draw();
  // Inside: a click (low four event bits not 0) on the swatch switches the
  // model and rebuilds at once; the sliders are tested and the last one
  // hit becomes Active. Outside: the sliders are deselected. Answers Hover.
  int Select(int event, float u, float v);
  // While hovered, the sliders follow u alone. No usage warning.
  int Is_Select(float u);
  // Hover off; the sliders deselected unless TOOL_FLAT. No usage warning.
  void Deselect();
  // The colour with the active slider read or scrolled; 0 when no slider
  // was hit, the picker is empty or TOOL_INERT.
  std::uint32_t Read();
  std::uint32_t Scroll(float amount);

 private:
  std::uint32_t Packed();
};

class VR_Hues : public VR_Tools {
 public:
  std::uint32_t Value = 0;
  std::int16_t Hover = 0;
  std::uint32_t Shown_Value = 0;
  float Channels[3] = {};            // hue, lightness, saturation of the last Adjust or read
  VR_Valuators* Active = nullptr;
  VR_Boxs Frame;                     // not used by the hue picker
  VR_Boxs Swatch;                    // inert: clicking it does nothing
  VR_Valuators Sliders[1];           // "Hue"

  void Init(Win_Handle window);
  void Adjust();
  // The slider, then the swatch.
  void Draw();
  int Select(int event, float u, float v);
  int Is_Select(float u);
  void Deselect();
  // The colour of the slider's hue with the lightness and saturation kept
  // from the last Adjust.
  std::uint32_t Read();
  std::uint32_t Scroll(float amount);

 private:
  std::uint32_t Packed();
};
