// The controller ray: from the dominant hand forward, tested once a frame
// against the menu, the option panel and the undo panel; the nearest takes
// the ray and gets the hit. A target chosen while the ray is free (trigger
// up, stick centred) keeps the ray while the trigger is held or the stick
// pushed, so a drag that leaves its panel stays with it.
//
// A ray parameter t runs from 0 at the ray's origin to 1 at its far point
// (6 units ahead of the hand); VR_Page_No_Hit means none, the smallest wins.
//
// Threads: the drawing thread only (the GL context current for the pick,
// whose targets recolour their widgets, and for the drawing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

class Vorlan_Window;

// A panel of the room the ray can take besides the menu: its ray
// operations. An entry with no distance is a panel not built yet: it is
// skipped, and named by VR_Ray_Missing.
struct VR_Ray_Panel {
  const char* name;
  // flags bit 0: the click of this frame.
  float (*distance)(int flags, float held, float scroll);
  int (*hit)(Vorlan_Window* window, int flags, float held, float scroll);
  void (*deselect)();
  // Only for a mode's own scene targets (below): whether the target is
  // there now (NULL: always). A scene target may have no deselect.
  bool (*shown)() = nullptr;
};
struct VR_Ray_Panels {
  VR_Ray_Panel option;  // while `$VR_BOX` is not 0
  VR_Ray_Panel undo;    // while `$VR_BOX` and `$VR_EDIT` are not 0
  // A mode's own targets in the room (a clip plane, measuring tools),
  // tried after the panels in this order: `scene_nb` entries.
  const VR_Ray_Panel* scene = nullptr;
  int scene_nb = 0;
  // A hit nearer than this marks the ray as on a panel or object
  // (`CUDA_FLAG_VR_MEASURE` in `$CUDA_FLAG`, the brush hidden); any hit by
  // default.
  float on_panel_below = 549755813888.0f;
};

// Scene target i of the table in use is VR_Ray_Scene + i.
enum VR_Ray_Target_Id : int { VR_Ray_None = 0, VR_Ray_Menu = 1, VR_Ray_Option = 2, VR_Ray_Undo = 3, VR_Ray_Scene = 4 };

// [any thread] The ray of a dominant hand's matrix: origin (0, 0, -0.035)
// and far point (0, 0, -6) of the hand's frame, in the room.
void VR_Ray_From_Hand(const Matrix_4x4& hand, Vector_4* origin, Vector_4* far);
// [any thread] The index of the smallest of `n` parameters below
// VR_Page_No_Hit (a negative one counts as none), the earlier of equal
// ones; -1 when none.
int VR_Ray_Nearest(const float* t, int n);

// [drawing thread] The panels the mode has (NULL: none); set once.
void VR_Ray_Use(const VR_Ray_Panels* panels);
// [drawing thread] The panel entries not built yet, by name.
std::vector<std::string> VR_Ray_Missing();

// [drawing thread] Once a frame before the eyes: the ray from the dominant
// hand (`$VR_HANDEDNESS`), the target chosen or kept, and its hit. 1 when a
// target took the hit, 0 when there is none.
int VR_Ray_Pick(Vorlan_Window* window, std::uint16_t menu_flag, int click, float held, float scroll);
// [drawing thread] Once an eye: marks `CUDA_FLAG_VR_MEASURE` while the
// ray is on a panel (under the GPU lock) and draws the ray, yellow to its
// hit point (with a red dot on a panel), red to its far point otherwise;
// nothing while the ray is on no panel and the brush is out.
int VR_Ray_Draw();

// [drawing thread] The ray as the last pick left it.
struct VR_Ray_State {
  Vector_4 origin, end, dir;
  float distance;  // of the current hit, VR_Page_No_Hit for none
  int target;      // VR_Ray_Target_Id
};
VR_Ray_State VR_Ray_Now();
// [drawing thread] A page's hit during a drag that left its panel sets the
// parameter the ray is drawn and kept at (a free drag reads as no panel
// nearby: 4 draws the whole ray).
void VR_Ray_Set_Distance(float t);
// [drawing thread] No target and no hit (a session starts so).
void VR_Ray_Reset();
