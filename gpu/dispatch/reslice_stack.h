// Where the frames of the reslice's group lie along the first record's
// slice axis. The matrix of the first record places frame k at slice step
// k; a stack whose frames lie elsewhere (a first gap of its own, a slice
// moved by "read: offset", a slice spacing in the header that the
// positions do not keep) is read through a table of the frames' own places.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/utilcore/matrix4x4.h"

class Vorlan_2D_Frame;

// A frame's centre and slab thickness along the slice axis, in the first
// record's slice steps (index units of its matrix).
struct Stack_Frame {
  double place = 0.0;
  double thickness = 1.0;
};

// The table the reslice kernels read, and the order of the frames in it.
struct Reslice_Stack {
  // Ascending, two more than the frames: one slab of the lowest frame below
  // its centre, the frames' centres, one slab of the highest frame above
  // its centre. Between two centres a sample blends the two frames; beyond
  // the end centres it takes the end frame, out to one slab.
  std::vector<float> places;
  // The loaded frame at each centre of `places` (lowest first).
  std::vector<std::uint32_t> order;
};

// From the frames' places in their loaded order. False when the matrix
// alone places them (frame k at step k and the end slabs one step thick,
// each within a thousandth of a step: today's volume, voxel for voxel), when
// two frames share a place (frames of several time points, of which the
// matrix reads the first as the volume), or when a place is not a number;
// else true with the table.
bool Reslice_Stack_Make(const std::vector<Stack_Frame>& frames, Reslice_Stack* out);

// The places of `frames` along the slice axis of `to_index` (patient
// coordinates to the first record's voxel indices, as the reslice's matrix
// before its nudge): each frame's first pixel centre, and its slab from half
// a slice below to half a slice above, through the frame's own record (its
// offset included).
std::vector<Stack_Frame> Reslice_Stack_Measure(const std::vector<Vorlan_2D_Frame*>& frames,
                                               const Matrix_4x4& to_index);

// The moves that put slice order[i] of the data at i: pairs (to, from),
// in the order to make them, -1 naming a scratch slice, following each
// cycle of the order (a slice that stays makes no move); none when `order`
// is no permutation.
std::vector<std::pair<int, int>> Reslice_Stack_Moves(const std::vector<std::uint32_t>& order);
