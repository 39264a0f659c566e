// The rotate mode's GPU step: turns the group's GPU volume (grey levels and
// labels) through $ROTATE_FLT_MATRIX, trims the rows, columns and slices the
// turn left empty, caps the voxel count at the reslice budget, and puts the
// result with its geometry in place of the old volume.
//
// Threads: [gui thread, holding neither the GPU lock nor a mode mutex]; the
// step holds the GPU lock from its first look at the volume until the new
// one is in place. Failing device calls other than allocations take the
// fatal path.
#pragma once

// The pop-up of the memory refusal (title, caption, text, width, height:
// the toolkit's PopUp_Message shape). NULL (the default) shows nothing
// beyond the level-2 warning; the rotate mode points it at PopUp_Message.
using Rotate_Message_Fct = int (*)(const char* title, const char* caption, const char* text, short width,
                                   short height);
// [gui thread] Sets the pop-up; answers the previous one.
Rotate_Message_Fct Rotate_Message_Set(Rotate_Message_Fct fct);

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
