// The headset's rotation of the GPU volume for good: the volume is
// resampled into a new axis-aligned grid that holds it whole after the turn
// (gpu/dispatch/edit_rotate.h, shared with the rotate mode), and what
// depended on the old grid is reset: the undo history, the host copies of
// the GPU and work volumes, the saved grey levels, the region of interest's
// upper corner, and the overlay bits of the clip lines.
//
// Threads: [the rotation page's worker, holding neither the GPU lock nor
// "Critical_Region_VR"]. The resampling holds the GPU lock from its first
// look at the volume until the new one is in place, so the drawing and the
// edit and refresh workers never see a freed array; the resets take their
// own locks after it.
#pragma once

class Matrix_4x4;

// Turns the volume by `rotation` (row vectors, on voxel coordinates; a
// translation has no effect). The voxel budget is `$RESLICE_VOXEL_CUDA`
// voxels per GiB of free device memory, each axis scaled by the ratio of
// the counts. 1 turned and reset; 0 nothing changed (no or an empty volume,
// not enough device memory, a turn wider than a block of device threads,
// no voxel left inside, a failed host buffer), the resets not done.
int Rotate_Cuda_Compute(const Matrix_4x4& rotation);
