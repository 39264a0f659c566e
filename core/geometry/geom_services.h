// Services over the 3D geometries: picking the surface under a window point,
// finding a geometry by name, and making the current vertex positions the
// base positions.
//
// Threads: GUI thread (they walk the 3D tree with an iterator slot).
#pragma once

#include "core/model/geometry_types.h"
#include "core/model/window_record.h"

class Vorlan_3D_Geom;

// The line under a window pixel (y up): its near and far points in scene
// coordinates (tag 2) through the inverse of the window's model-view ×
// projection. 0 when the window has no size or the matrices no inverse.
int Geom_Mouse_Line(const Vorlan_Window* window, const Point_2D& point, Point_3D* near_point, Point_3D* far_point);

// The nearest shown geometry (selected in the window, display mode not 0)
// under `point` (window pixels, y up), using each geometry's DDA grid when
// it has one: the hit point in the geometry's own coordinates (tag 2) and
// the polygon index go to the outputs when given. NULL when nothing is hit,
// the window's matrices cannot be inverted or no iterator slot is free.
Vorlan_3D_Geom* Fct_Geom_Intersect(Vorlan_Window* window, Point_2D point, Point_3D* hit, int* polygon);
// The first geometry in tree order whose name equals `name` byte for byte;
// NULL when none.
Vorlan_3D_Geom* Fct_Geom_Match_Name(const char* name);
// For every geometry of the current window (selected in it, or, with a
// pattern, whose name matches it): recompute the nodes, then make the
// current positions the base positions and drop the displacements. 1.
int Fct_Geom_BurnIn(const char* pattern);

// Clears the 2D links of every geometry of the 3D tree and of the surface
// files made from labels, and the frame and owner of every user point,
// before the 2D tree is freed (called by
// Database_Geom_Cleanup).
void Geom_Links_2D_Cut();

// [gui thread, start-up] Attaches the 3D side to the model: the cut above
// runs before the 2D tree is freed.
void Geometry_Attach();
