// The 3D transform tool's shared state: its five variables (registered by
// the tool, reached through the host's registry so that the storage is the
// one other modules see), the window fields it works on, and the pieces the
// entry-point files call in each other.
//
// Field names of Vorlan_Window used here: View_Rotation is the view
// transform of the scene, View_Centre the point it turns about, View_Extent
// the size of the scene (the eye at twice that distance), Eye and Up the
// look-at, Projection and Model_View the matrices of the last 3D draw.
//
// [gui thread] for everything, except Save_Lines (also the autosave thread).
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/view/vorlan_window.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace xform {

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

// The variables' storage as the registry hands it out (the tool's own
// storage until the registry knows the names).
std::uint16_t& Interface();
std::uint16_t& Feedback();
Vector_4& Position();
Matrix_4x4& Sphere();
float& Radius();

// True for a window record whose view is 3D.
bool Is_3D(const Vorlan_Window* w);

// Update and redraw of a window's view (0x4001, then every 3D phase).
void View_Changed(Vorlan_Window* w);
// Every 3D phase of `w` (NULL: every window).
void Redraw_3D(Vorlan_Window* w);

// The glyph of the gesture in progress (draw bit 57).
int Draw_Glyphs(Vorlan_Window* w);

// The panel's refresh (Ctrl_Update).
int Panel_Update(std::uint64_t word);

// The panel's decomposed view of a matrix (angles in radians).
struct Decomposed {
  float angle[3] = {0, 0, 0};
  float shift[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
};
Decomposed Decompose(const Matrix_4x4& m);
Matrix_4x4 Rebuild(const Decomposed& d);

}  // namespace xform
