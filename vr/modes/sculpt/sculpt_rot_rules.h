// The rotation page's arithmetic, apart from its widgets and OpenGL: the
// three angles a placement shows, the placement the angles give back, the
// pure rotation the resampling takes, what stays of a matrix once the
// volume is resampled, the quarter-turn buttons' places and the trackball
// that turns the view and springs back.
//
// Angles are degrees in [-180, 180]; a placement M = rot_x(X) rot_y(Y)
// rot_z(Z) scale translate (row vectors, utilcore's convention).
//
// Threads: none of its own; the page calls it on the drawing thread and its
// worker on its own thread with matrices of its own.
#pragma once

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace sculpt_rot {

struct Angles {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The angles of the rotation in `m` (its upper 3x3, taken to be a rotation
// times positive scales by column). Of the two solutions the one nearer
// `hint` (the sliders) is taken; a tie takes the second.
Angles Angles_Of(const Matrix_4x4& m, const Angles& hint);

// The placement rebuilt from the angles, keeping the lengths of the old
// one's first three columns and its translation row.
Matrix_4x4 Placement_Of(const Matrix_4x4& place, const Angles& a);

// `m` with its first three columns of unit length and no translation.
Matrix_4x4 Pure_Rotation(const Matrix_4x4& m);

// `m` with its upper 3x3 made the diagonal of its column lengths and its
// translation row kept: the rotation has gone into the data.
Matrix_4x4 Scales_Only(const Matrix_4x4& m);

// The quarter-turn buttons and "Reset" of a page `width` wide: column i
// (0 to 3) starts at Quarter_X and is Quarter_W wide.
inline int Quarter_W(int width) { return (width - 229) / 4; }
inline int Quarter_X(int width, int i) { return 207 + i * (Quarter_W(width) + 5); }

// The trackball on the unit sphere about the room's origin: while dragged
// the view turns the grab point onto the current point; let go, it turns
// back by 5 degrees a step.
struct Trackball {
  bool dragged = false;
  Vector_4 grab, current;
  Vector_4 axis{0.0f, 0.0f, 1.0f};
  float cosine = 1.0f;
  // The view is turned far enough to be drawn turned (and its markers shown).
  bool Turned() const { return dragged || cosine < 0.999f; }
};

// A press whose ray met the sphere at `point`: the drag starts there.
void Trackball_Grab(Trackball* t, const Vector_4& point);
// The drag reached `point`: the view rotation turning the grab point onto it.
Matrix_4x4 Trackball_Drag(Trackball* t, const Vector_4& point);
// One step back towards upright (not dragged): the view rotation after it,
// the identity once upright.
Matrix_4x4 Trackball_Spring(Trackball* t);

}  // namespace sculpt_rot
