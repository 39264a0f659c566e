// Image orientation: completes and normalises the geometry of an image
// record (row and column directions H and V, normal N, position, matrices).
#pragma once

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/vector4.h"

// [any thread] The position of `position` along `normal`: (N·P) / (N·N) over
// x, y and z. A zero (or non-finite) normal answers 0 instead of dividing by
// zero. Nothing to free.
[[nodiscard]] float Image_Org_2_Pos_d(const Vector_4* position, const Vector_4* normal);

// [any thread, one thread per record] Derives H, V and N (changed in place;
// they may be the record's own vectors or copies) when the header does not
// give both H and V: from the direction codes, from the slice type and the
// patient position, or from Config_Label_Horiz/_Vert; then applies the
// gantry tilt. Answers 1 (given, from codes, or nothing derived) or 2 (from
// the slice type or the defaults). Of the record only g1.flip changes.
int Image_Orientation(Message_Owner window, Kest_Image* record, Vector_4* h, Vector_4* v,
                      Vector_4* n);

// [any thread, one thread per record] Applies the axis flips and slice-origin
// conventions of the flags, recomputes the normal, builds g1.matrix and
// g1.matrix_inv, sets g1.pos_d and classifies untyped CT and MR slices.
// Always 1.
int Kest_Image_Header_Orient(Message_Owner window, Kest_Image* record);

// [any thread, one thread per record] Rebuilds the normal (with the gantry
// tilt), g1.matrix, g1.matrix_inv and g1.pos_d from the directions, spacing
// and position as they stand, for a record that was oriented already and
// whose geometry was then edited: no flip or slice-origin move is applied
// again. Always 1.
int Kest_Image_Header_Matrix(Message_Owner window, Kest_Image* record);
