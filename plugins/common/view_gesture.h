// The mouse gestures that turn, shift and zoom a matrix in a 3D window, in
// the three interaction styles of `$TRANSFO_INTERFACE`: the 3D transform
// tool drives the window's view transform with them, the rotate mode its
// pending turn. Both feed the tool's on-screen feedback (`$TRANSFO_FEEDBACK`,
// `_POS`, `_ROT`, `_DST`), passed in as a Feedback of references.
//
// Pointer positions are normalised over the window's OpenGL viewport to
// -1..1. A window never drawn in 3D has no viewport yet: its pixel size is
// used instead, and a window of no size gives no position, so no division
// by zero can put NaN into a matrix.
//
// The track ball places the pointer on a sphere in the space of the
// look-at, through the inverse projection taken at the press; the press
// sets its radius, at least half the distance from the centre of the view
// to its nearer edge (a press nearer the centre lies on the ball's front);
// a pointer outside the sphere grows it and lies in the screen plane. The patient
// style follows horizontal motion only, in the object's own axes.
//
// [gui thread]
#pragma once

#include <cstdint>

#include "core/view/vorlan_window.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace view_gesture {

// Interaction styles ($TRANSFO_INTERFACE).
enum Style : std::uint16_t { Style_Off = 0, Style_Track = 1, Style_Classic = 2, Style_Patient = 3 };

// Gesture kinds ($TRANSFO_FEEDBACK).
enum Kind : std::uint16_t {
  Kind_None = 0,
  Kind_Track_Rotate = 1,
  Kind_Classic_Rotate = 2,
  Kind_Pan = 3,
  Kind_Zoom = 4,
  Kind_Turn_X = 5,
  Kind_Turn_Y = 6,
  Kind_Turn_Z = 7,
  Kind_Shift_X = 8,
  Kind_Shift_Y = 9,
  Kind_Shift_Z = 10,
};

inline bool Is_Style(std::uint16_t style) { return style >= Style_Track && style <= Style_Patient; }

struct Point {
  float u = 0.0f;
  float v = 0.0f;
};

// The feedback variables a gesture writes.
struct Feedback {
  std::uint16_t& kind;
  Vector_4& position;
  Matrix_4x4& sphere;
  float& radius;
};

// False when the window has neither a viewport nor a pixel size.
bool Normalise(const Vorlan_Window& w, float x, float y, Point* out);

// The kind a press of `buttons` (flags AND 0xF0) starts in `style`;
// `unchanged` for a combination the style does not use.
std::uint16_t Kind_Of(std::uint16_t style, int buttons, std::uint16_t unchanged);

// One gesture's memory: per style the previous position and the inverse
// projection of the press, and the track ball's reference direction.
class Drag {
 public:
  // A press at `p` with `buttons` held in a style 1 to 3 (others: nothing).
  void Press(const Vorlan_Window& w, std::uint16_t style, int buttons, const Point& p, const Feedback& f);
  // A drag to `p`: applies the gesture of f.kind to `target` (the patient
  // style before it, the others after it); `extent` is the size of the
  // scene that a shift is measured in. False when nothing changed: style
  // off, no kind, or a patient-style motion with no horizontal part.
  bool Move(std::uint16_t style, const Point& p, float extent, Matrix_4x4& target, const Feedback& f);

 private:
  void Move_Ball(std::uint16_t style, const Point& d, float extent, Matrix_4x4& target, const Feedback& f);
  static void Move_Patient(float du, float extent, Matrix_4x4& target, std::uint16_t kind);

  Point previous_[4];
  Matrix_4x4 inverse_[4];
  Vector_4 reference_;
};

}  // namespace view_gesture
