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
#include "plugins/common/view_gesture.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace xform {

// Interaction styles ($TRANSFO_INTERFACE) and gesture kinds
// ($TRANSFO_FEEDBACK), shared with the rotate mode's drag.
using view_gesture::Kind;
using view_gesture::Style;
using enum view_gesture::Kind;
using enum view_gesture::Style;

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
