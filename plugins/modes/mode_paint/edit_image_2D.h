// The sculpt mode's brush in 2D windows: a disc painted on the frame under
// the mouse into the group's host copies through the frame's voxel
// callbacks; the end of the stroke compares the host copy with the GPU
// volume for the undo record, uploads it and asks the refresh worker for
// the surfaces. [gui thread]
#pragma once

class Vorlan_2D_Frame;
class Vorlan_Window;

namespace sculpt {

// The 2D handler of Ima_Click (flags of the event) and Ima_Motion (buttons
// held): 0 when the frame is not one of the GPU volume's, else 1 (a release
// answers whether an undo command was saved).
int Brush_2D(Vorlan_Window* window, int flags, int x, int y);

// One disc at frame pixel (x, y), which puts a 2D stroke under way: the brush mode applied (`apply`) or
// undone. Grey levels stay within `$CUDA_WRK_MIN` .. `$CUDA_WRK_MAX`, the
// range the 3D brush keeps.
void Disc_2D(bool apply, Vorlan_2D_Frame* frame, int x, int y);

// The end of a 2D stroke: the uploads and the undo command.
int Release_2D();

}  // namespace sculpt
