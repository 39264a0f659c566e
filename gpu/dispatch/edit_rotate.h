// The rotation of the group's GPU volume (grey levels and labels): turns it
// through a matrix, trims the rows, columns and slices the turn left empty,
// caps the voxel count at the reslice budget, and puts the result with its
// geometry in place of the old volume.
//
// Threads: [gui thread or a page worker, holding neither the GPU lock nor a
// mode mutex]; the step keeps pipeline runs out and holds the GPU lock
// from its first look at the volume until the new one is in place. Failing device calls other than allocations take the
// fatal path.
#pragma once

// The pop-up of the memory refusal (title, caption, text, width, height:
// the toolkit's PopUp_Message shape). NULL (the default) shows nothing
// beyond the level-2 warning; the rotate mode points it at PopUp_Message.
using Rotate_Message_Fct = int (*)(const char* title, const char* caption, const char* text, short width,
                                   short height);
// [gui thread] Sets the pop-up; answers the previous one.
Rotate_Message_Fct Rotate_Message_Set(Rotate_Message_Fct fct);

// How a turn over the voxel budget (`$RESLICE_VOXEL_CUDA` voxels per GiB)
// is made smaller; either way every voxel size grows by what its axis gave.
enum class Rotate_Budget : unsigned char {
  // Per GiB of the device's total memory; each axis gives up the cube root
  // of the excess, so the result holds about the allowed count (the rotate
  // mode).
  Total_Cube_Root,
  // Per GiB of the memory free once the turned volume is made; each axis
  // is scaled by the ratio of the counts itself, so the result holds about
  // its cube (the headset's rotation page).
  Free_Per_Axis,
};

// The resampling both rotations share. `turn` is the rotation (16 floats,
// row-vector order, acting on voxel indices; a translation has no effect)
// and `back` its inverse, of which only the upper 3x3 is used. Answers as
// Rotate_Cuda_Compute; NULL matrices answer 0.
int Rotate_Cuda_Resample(const float turn[16], const float back[16], Rotate_Budget rule);

// The rotate mode's step: the turn of $ROTATE_FLT_MATRIX (inverse
// $ROTATE_FLT_INVERT) with the total-memory budget.
// 1 when the volume, $CUDA_CAR_RES, _ORG, _INC and $CUDA_ROI_MAX were
// replaced. 0 when nothing changed: no volume or matrices, an empty
// volume, a turned volume wider than a block of device threads, short
// device memory, a host or device allocation that failed, or a turn that
// leaves no voxel of the volume inside. The old volume is freed only once
// the new one is complete.
int Rotate_Cuda_Compute();

class Vorlan_Window;

// The pick that starts the rotate mode's drag: 1 when the line of sight
// under the mouse in `window` (gpu/dispatch/edit_view_ray.h) meets a voxel of the
// work volume with any of the low four label bits set; 0 when it meets
// none, misses the volume, or without the work volume, the windows or the
// mouse. Holds the GPU lock while it reads the work volume.
int Rotate_Intersect(Vorlan_Window* window);
