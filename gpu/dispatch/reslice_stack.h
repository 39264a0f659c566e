// Where the frames of the reslice's group lie along the first record's
// slice axis. The matrix of the first record places frame k at slice step
// k; a stack whose frames lie elsewhere (a first gap of its own, a slice
// moved by "read: offset", a slice spacing in the header that the
// positions do not keep) is read through a table of the frames' own places.
// Frames that share a place (time points, echoes, a file given twice) give
// the volume one layer there: the first of them in the group's order.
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
  // Ascending, two more than the frames read: one slab of the lowest frame
  // below its centre, the frames' centres, one slab of the highest frame
  // above its centre. Between two centres a sample blends the two frames;
  // beyond the end centres it takes the end frame, out to one slab. Empty
  // where the matrix alone places the frames read.
  std::vector<float> places;
  // Every loaded frame: the frames read, by place (lowest first), then
  // those left out, in their loaded order.
  std::vector<std::uint32_t> order;
  // The frames the volume is made of, the first ones of `order`: at each
  // place the first frame loaded there.
  std::uint32_t read = 0;
};

// From the frames' places in their loaded order: `read` and `order` always
// (every frame read, in its loaded order, when a place is not a number, as
// the matrix reads them), and true with `places` unless the matrix alone
// places the frames read (frame k at step k and the end slabs one step
// thick, each within a thousandth of a step: the volume the matrix gives,
// voxel for voxel, also where the frames after them repeat their places, as
// the time points after the first one do). Frames within a thousandth of a
// step of the lowest of their run share its place.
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
