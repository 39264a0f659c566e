// The line of sight under the mouse in a 3D window: the middle of the pixel
// of `$MOUSE_WND`, normalised by the clicked window's size, taken back through
// the 3D matrices of that window's last drawing (the first window of
// `$WINDOW_PT` when no window is given), the view every 3D pick of the
// modes casts its rays in.
//
// Threads: [gui thread or a mode's mouse worker]; reads window records and
// the mouse variable only, takes no lock.
#pragma once

#include "support/utilcore/matrix4x4.h"

class Vorlan_Window;

struct View_Ray {
  float near_pt[3] = {};  // the ray's start, on the near plane
  float dir[3] = {};      // unit direction towards the far plane
  float far_pt[3] = {};   // where it meets the far plane
};

// 1 with `ray` filled; 0 (ray unchanged) without the windows, the mouse
// variable or a window size, or when the matrices do not invert or give no
// direction.
int View_Ray_Under_Mouse(Vorlan_Window* window, View_Ray* ray);

// [any thread] The turn that takes the z axis onto the ray's direction
// (about their cross product), so that a disc in the x-y plane turned by it
// lies across the line of sight: the frame of the brushes' ray bundles.
Matrix_4x4 View_Ray_Turn(const View_Ray& ray);
