// Building, measuring and releasing Movie_Objs records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/meshlib/movie_objs.h"

// [any thread] A new zeroed record allocated by meshlib with room for
// `nb_node` nodes and `nb_poly` polygons (counts set, arrays zeroed, every
// node's pos.w = 1). NULL after a report when the counts are negative or too
// large, or memory runs out. Release with Movie_Free.
[[nodiscard]] Movie_Objs* Movie_New(int nb_node, int nb_poly);

// [any thread] Releases the record's arrays and name and empties it; the
// record itself too when meshlib allocated it (Movie_Heap_Mark). NULL is
// accepted.
void Movie_Free(Movie_Objs* mesh);

// [any thread] Bounding box (bbox_min/max, centre, radius) of the current
// node positions. 1 on success, 0 (reported) for a NULL record or a record
// whose counts and arrays disagree; an empty mesh gets a zero box and 1.
int Movie_Init_Dim(Movie_Objs* mesh);

// [any thread] Polygon planes (unit normal, d, dominant axis), node normals
// (mean of the normals of the polygons that use the node) and the bounding
// box, all from the current positions. A polygon with a vertex index outside
// the node array or a vertex count other than 3 or 4 is reported once per
// call, gets a zero normal and is skipped; degenerate (flat or collapsed)
// polygons get a zero normal, never a division by zero. 1 when every polygon
// was valid, 0 otherwise.
int Movie_Init_Norm(Movie_Objs* mesh);

// [any thread] Bytes held by the mesh: the record, its arrays and its name.
// 0 for NULL.
[[nodiscard]] std::size_t Movie_Memory(const Movie_Objs* mesh);

// [any thread] Triangles the mesh gives to Movie_To_Array (a quadrilateral
// counts two). 0 for NULL.
[[nodiscard]] int Movie_Triangle_Count(const Movie_Objs* mesh);

// [any thread] Writes each triangle's three corners: 9 floats of current
// positions to `positions`, 6 of texture coordinates (u, v; 0 without
// MOVIE_FLAG_TEXTURE) to `texcoords` and 9 of node normals to `normals`,
// Movie_Triangle_Count() triangles in polygon order (a quadrilateral a b c d
// as a b c and a c d). Any of the three may be NULL to skip it. 0 (reported)
// for a NULL mesh or an invalid polygon, 1 otherwise.
int Movie_To_Array(const Movie_Objs* mesh, float* positions, float* texcoords, float* normals);
