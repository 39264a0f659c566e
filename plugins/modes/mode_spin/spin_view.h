// The rotate mode in the 3D windows: the mouse drag that turns, shifts or
// scales the pending turn (the drag matrix, in the first window's view), and
// the translucent box of the volume's three mid-planes.
//
// A press starts a drag only on a labelled voxel of the work volume under
// the mouse (gpu/dispatch/edit_rotate.h's pick); a further press while it lasts needs
// none, and a release ends it. The drag follows the 3D transform tool's
// interaction style and feeds the tool's feedback variables, so the tool's
// glyph shows the gesture as it does for the view's own.
//
// [gui thread]
#pragma once

#include "core/view/vorlan_window.h"
#include "support/utilcore/matrix4x4.h"

namespace spin_view {

// What a mouse event in an image window did.
enum class Taken {
  No,       // the event goes on to the tools
  Yes,      // taken; the drag matrix is as it was
  Dragged,  // taken and the pending turn must follow the drag matrix
};

// A press (flags with buttons) or a release (flags 0) in window `w` at (x, y).
// A press is declined outside 3D windows, without a GPU geometry or with
// Control held; a release is never taken and always ends the drag.
Taken Click(Vorlan_Window* w, int flags, int x, int y);
// A motion with `flags` held: one drag step on `drag`.
Taken Motion(Vorlan_Window* w, int flags, int x, int y, Matrix_4x4& drag);
// Ends any drag (the mode closes).
void End_Drag();

// The box of the GPU volume (`$CUDA_CAR_RES`, `_ORG`, `_INC`) in the current
// matrices: its three mid-planes in twelve quadrants, farthest first,
// translucent cyan, lit, depth-tested and blended. 1; 0 without a volume.
int Draw_Box(const Vorlan_Window* w);

}  // namespace spin_view
