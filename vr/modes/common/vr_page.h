// One page of a headset menu: the operations the menu frame calls on the
// page that is open (or on every page, for the name and the layout). A page
// keeps its widgets and state in its own file; the mode's page table holds
// one of these per tab. Both headset modes' pages share this shape, so a
// page written once (the VR and Light pages) serves both menus.
//
// Units: u, v and the width are panel units (one millimetre at the menu's
// scale); a ray parameter of VR_Page_No_Hit means "not hit".
#pragma once

class Vorlan_Window;

inline constexpr float VR_Page_No_Hit = 549755813888.0f;  // 2^39

// flags passed to hit and scene_action: bit 0 the click of this frame,
// bit 1 the ray meets the menu frame.
inline constexpr int VR_Page_Flag_Click = 0x1;
inline constexpr int VR_Page_Flag_On_Frame = 0x2;

struct VR_Page {
  // The tab caption.
  const char* (*name)() = nullptr;
  // The page becomes the one shown (argument: its page number, from 1).
  int (*enter)(int page) = nullptr;
  // The page stops being shown (a tab switch, or the menu closed).
  int (*leave)(int page) = nullptr;
  // Builds the page's widgets; once per session.
  int (*layout)(Vorlan_Window* window, int width) = nullptr;
  // Draws the page, with the menu transform current.
  int (*draw)() = nullptr;
  // The ray left the page's widgets.
  int (*deselect)(int page) = nullptr;
  // The ray parameter of the page's own 3D items when the ray misses the
  // frame (click, held, scroll); VR_Page_No_Hit when it has none.
  float (*ray_distance)(int click, float held, float scroll) = nullptr;
  // A hit on the panel at (u, v); non-zero when the page took it.
  int (*hit)(float u, float v, int flags, float held, float scroll) = nullptr;
  // The hit nothing on the panel took (the page's 3D items in the room).
  int (*scene_action)(int flags, float held, float scroll) = nullptr;
  // The page's height in panel units.
  int (*height)() = nullptr;
  // Drops the page's widgets, with the context they were made in current
  // (their GL names go with them); the next layout makes them again. NULL:
  // the page keeps none of its own past the plug-in.
  void (*release)() = nullptr;
};
