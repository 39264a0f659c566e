// Filling a frame's grey cache (the rows Work_GLI_Load keeps) from its image
// record.
//
// The voxel access of the tree answers one pixel at a time: the frame's read
// hands the point to its parent, each level applies its origin matrix and
// asks its own parent, and the root reads the record. For a whole frame that
// is a handful of indirect calls and checks per pixel. Where every level
// between the frame and the root keeps the default read (it only moves the
// point through its origin matrix), the walk is the same as one matrix,
// composed once per frame, followed by the root's read; with no matrix on
// the way the frame's pixel row y is the record's row y and is read a row at
// a time. A level (or a frame, or a root) with a read of its own keeps the
// per-pixel walk, since only that read knows what it answers.
//
// Exactness: the root's value rule is shared (Root_Grey_Value), and a row
// read gives the values a pixel read gives (Kest_Image_Pixel_Get_Row_Int),
// so without matrices the cache is bit for bit what the walk gives. Several
// matrices are composed in double precision and rounded once where the walk
// rounded after each level; integer mappings (flips, shifts, swaps) come out
// the same.
//
// Bounds: pixels outside the record, outside 16-bit indexes or past the
// record's row read as GLI_MISSING, as the root answers them.
//
// Threads: [frame's thread] like the cache it fills; no lock is taken, and
// the tree must not be rebuilt meanwhile.
#pragma once

#include <cstdint>

#include "support/utilcore/matrix4x4.h"

struct Kest_Image;
class Vorlan_2D_Frame;

// How a frame's grey cache is filled.
enum class Grey_Fill_Kind : std::uint8_t {
  Walk,    // a level reads voxels its own way: ask up the tree per pixel
  Rows,    // no matrix on the way: record rows straight into cache rows
  Matrix,  // one composed matrix, then the root's read per pixel
};

struct Grey_Fill_Plan {
  Grey_Fill_Kind kind = Grey_Fill_Kind::Walk;
  Matrix_4x4 matrix;  // frame pixels to record pixels (Matrix only)
};

// [frame's thread] The fill the levels above the frame allow.
[[nodiscard]] Grey_Fill_Plan Frame_Grey_Fill_Plan_Of(const Vorlan_2D_Frame* frame);

// [frame's thread] Fills `rows` (Res_Y rows of Res_X floats) by the plan.
// The frame's Work_GLI must be NULL while the walk runs (its own read would
// answer from the cache being filled).
void Frame_Grey_Fill(Vorlan_2D_Frame* frame, const Grey_Fill_Plan& plan, float** rows);

// [frame's thread] The per-pixel walk, whatever the levels: the reference
// the other fills are measured and tested against.
void Frame_Grey_Fill_Walk(Vorlan_2D_Frame* frame, float** rows);
