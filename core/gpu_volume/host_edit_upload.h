// The end of a 2D edit of the GPU volume made through its host copies (the
// slice frames' voxel writes: the sculpt mode's 2D brush, the label
// module's change and delete): the pixel undo's records of what the host
// copy now holds and the device does not, the upload, and the unsaved mark.
// The slice frames' writes themselves change the host copies only; without
// this the next download or save puts the device's voxels back over them.
//
// Labels: a 2D writer owns the paint bits of a label byte (fill, project,
// delete), the bits the paint merge takes from the host copy. The others
// are the stages' (threshold, hole, optimise, outside, preview): made again
// from the grey levels and the settings by every threshold run and every
// load of a saved set, so a 2D writer leaves them as the device has them.
//
// Threads: [GUI thread] (a writer's thread), holding no GPU lock: the device
// copy for the comparison and the upload each take it.
#pragma once

#include <cstdint>

// The label bits a 2D writer owns (fill, project, delete).
inline constexpr std::uint8_t Cuda_Host_Label_Bits = 0x1C;

// The byte a 2D writer leaves where the host label copy holds `held` and
// it asks for `wanted`: its own bits of `wanted`, the stages' of `held`.
constexpr std::uint8_t Cuda_Host_Label_Merge(std::uint8_t held, std::uint8_t wanted) {
  return std::uint8_t((held & ~Cuda_Host_Label_Bits) | (wanted & Cuda_Host_Label_Bits));
}

// The host label copy (the group's, its parent's while labels are shared)
// was written by a 2D edit. With undo on, every voxel whose own bits differ
// from the device's is recorded into the pixel recording under way (the
// records own those bits only); then the copy goes to the device by the
// paint merge and, when `changed` (the edit wrote a new value somewhere)
// and the upload reached the device, the labels are marked unsaved.
// `source` names the caller in a memory report. 1 once the upload was
// asked for (a refused one has said why); 0 without a group or host copy,
// when the device copy for the records failed, or when the recording
// refused a record: nothing is uploaded then.
int Cuda_Host_Labels_Upload(bool changed, const char* source);
// The same for the host grey copy: every voxel whose grey level differs
// from the device's (a NaN on either side counts) is recorded, the copy
// uploaded, the grey levels marked unsaved.
int Cuda_Host_Grey_Upload(bool changed, const char* source);
