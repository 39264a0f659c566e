// What both copies of the Light page (the headset page and the desktop
// configuration dialog's "Light" tab) share over the same variables: the
// material of the current label, the lights, the one selected light, the
// direction shown as two angles, which light widgets are active, and the
// effect of each change. No GL and no widgets here.
//
// The variables belong to the label module ($TAG_), the light tool
// ($LIGHT_) and the GPU module ($CUDA_GEOM, $CUDA_FLAG, through its typed
// table); they are looked up on first use and kept.
//
// Threads: the headset copy calls these on the thread that renders the
// headset frames, the desktop copy on the dialog's thread; the writes are
// single stores, and $CUDA_FLAG changes only under the GPU lock.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

class Vorlan_3D_Geom;

namespace vr_light {

// The variables, as the page last bound them.
struct Vars {
  std::uint16_t* tag_nb = nullptr;
  std::uint16_t* tag_cur = nullptr;
  std::uint32_t* specular = nullptr;  // one packed colour (0x00BBGGRR) a label
  std::uint32_t* diffuse = nullptr;
  std::uint32_t* ambient = nullptr;
  std::uint8_t* shininess = nullptr;  // 0..128 a label
  std::uint16_t* light_nb = nullptr;
  std::uint32_t* light_color = nullptr;
  std::uint8_t* light_state = nullptr;
  Point_3D* light_dir = nullptr;
  Vorlan_3D_Geom** geom = nullptr;    // the GPU surface, or NULL
  std::uint32_t* cuda_flag = nullptr;
};

// [any thread] The variables' storage; 1 when every one but $CUDA_GEOM's
// is registered (an array whose pointer is still NULL counts as missing).
int Bind(Vars& v);

// The light both copies show and edit, 0 = "Ambient". Starts at 0.
extern std::uint8_t Selected_Light;

// The current label's index, or -1 when $TAG_CUR is not below $TAG_NB (an
// index no label array holds: the material widgets then keep what they
// show and nothing is written).
int Current_Tag(const Vars& v);
// The selected light, or -1 when it is not below $LIGHT_NB.
int Selected(const Vars& v);

// Slider angles of a direction, in degrees: azimuth in (-180, 180],
// elevation 0 (straight down) to 180 (straight up).
struct Angles {
  float azimuth = 0.0f;
  float elevation = 0.0f;
};

// Shows light direction d: when x² + y² + z² is not exactly 1 the x, y, z
// become d / |d| (the tag byte stays), then the angles. A direction of no
// length (or not finite) is left as it is: `ok` is then false and the
// sliders keep what they show.
Angles Show_Direction(Point_3D& d, bool* ok);
// The direction the two sliders give (degrees), written into x, y, z of d
// (its tag byte stays).
void From_Angles(float elevation, float azimuth, Point_3D& d);

// Which light widgets are active for the selected light and its state.
struct Enables {
  bool on_off = false;     // the "On"/"Off" button
  bool direction = false;  // both direction sliders
  bool colour = false;     // the light colour picker
};
Enables Enable_Rule(int selected, bool on);

// The effects of a change on the variables (the caller raises "light
// changed" and repaints as its copy does). Each does nothing when its index
// is out of range.
void Set_Specular(const Vars& v, std::uint32_t colour);
void Set_Shininess(const Vars& v, float value);
void Set_Ambient(const Vars& v, std::uint32_t colour);
// Also the surface's colour, and the colour-buffer bit under the GPU lock.
void Set_Diffuse(const Vars& v, std::uint32_t colour);
// Label i becomes the current one; the surface takes its diffuse colour.
void Set_Preset(const Vars& v, int i);
// The selected light on (1) or off (0).
void Set_Light_State(const Vars& v, bool on);
void Set_Light_Color(const Vars& v, std::uint32_t colour);

// When the surface's colour is not the current label's diffuse colour
// (low 24 bits), it becomes the label's ambient and diffuse colour. 1 when
// it changed them.
int Geometry_Colour_Rule(const Vars& v);

}  // namespace vr_light
