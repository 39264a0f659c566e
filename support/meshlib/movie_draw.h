// OpenGL drawing of a Movie_Objs record (immediate mode).
#pragma once

#include "support/meshlib/movie_objs.h"

// [thread with a current OpenGL context] Draws the mesh's polygons from
// the current node positions. `mode` 2 sends each polygon's plane normal
// (flat shading), any other mode the node normals. `normals` 0 sends no
// normals at all; `colors` non-zero sends the polygons' (mode 2) or nodes'
// colour words (0x00BBGGRR) when the mesh has MOVIE_FLAG_COLOR. Shading,
// polygon mode, lighting, material and matrices are the caller's. Polygons
// with an index outside the node array are skipped. 1 when something was
// drawn, 0 for a NULL or empty mesh.
int Movie_OpenGL_Draw(const Movie_Objs* mesh, int mode, int normals, int colors);
