// The headset menu's "Light" page: the material of the current label
// (specular colour and shininess, diffuse and ambient colours), the label
// presets, and the lights (colour, on or off, direction). Switched-on
// numbered lights also stand in the room as small spheres the controller
// ray can grab and drag over the unit sphere around the room's origin.
//
// Both headset modes show it; its state and the variables' rules are in
// vr_light_rules.h (shared with the desktop dialog's "Light" tab).
//
// Threads: the slots run on the thread that renders the headset frames,
// with its GL context current.
#pragma once

#include <cstdint>

#include "vr/modes/common/vr_page.h"

class VR_Buttons;
class VR_Colors;
class VR_Valuators;

// [any thread] The page's slots.
const VR_Page& VR_Page_Light();

namespace vr_light {

inline constexpr int Page_Height = 559;

// [drawing thread] The page's widgets and drag state as they stand (tests
// and the desktop copy's checks); the pointers are NULL before the layout.
struct Headset_View {
  const VR_Colors* specular;
  const VR_Colors* diffuse;
  const VR_Colors* ambient;
  const VR_Colors* light_colour;
  const VR_Valuators* shininess;
  const VR_Valuators* azimuth;
  const VR_Valuators* elevation;
  const VR_Buttons* on_off;
  const VR_Buttons* presets;  // `preset_nb` of them
  int preset_nb;
  const VR_Buttons* lights;   // `light_nb` of them
  int light_nb;
  bool editor_drag;
  int light_drag;             // the light the ray moves, 0 none
  int hovered_light;          // the marker under the ray, 0 none
  float ring_angle;
};
Headset_View Headset_Now();

}  // namespace vr_light
