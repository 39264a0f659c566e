// The DDA search grid of a geometry: 50 × 50 × 50 cells over the nodes' box
// (a quarter cell wider on each side), each listing the triangles whose
// bounding boxes touch it, and a separate list of the triangles that reach
// the grid's boundary. A pick line is walked cell by cell and only the
// triangles of the visited cells are tested, each once per query (pick cache
// in the polygon records, keyed by a ray id).
//
// Where the walk cannot be trusted, the query tests every polygon instead:
// a grid that is flat along an axis (cell size 0) or values that are not
// finite. Cell indices are always clamped into 0..49.
//
// Threads: built and walked on the thread that owns the 3D objects; one
// query at a time (the pick cache and the ray counter are shared).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/geometry_types.h"

struct Movie_Objs;
class Vorlan_3D_Geom;

inline constexpr int DDDA_CELLS = 50;

struct DDDAs {
  Point_3D Min{SPACE_PATIENT};
  Point_3D Max{SPACE_PATIENT};
  int N[3] = {DDDA_CELLS, DDDA_CELLS, DDDA_CELLS};
  double Size[3] = {};
  double Inverse[3] = {};
  int Outside_Nb = 0;
  int* Outside_Pt = nullptr;  // C heap, exact size
  int*** DDDA_Nb = nullptr;   // [z][y][x] counts
  int**** DDDA_Pt = nullptr;  // [z][y][x] lists, exact size, NULL while empty
  // The lists made by Arts_3D_Init are slices of one block; a list that
  // changes later moves to a block of its own.
  int* Pool = nullptr;
  std::size_t Pool_Nb = 0;
};

// Result bits of Arts_3D_Find_Index.
inline constexpr int DDDA_FIND_INSIDE = 1;
inline constexpr int DDDA_FIND_BORDER = 2;

// [gui thread] Builds the grid over the geometry's mesh and raises update
// UPDATE_MEMORY. NULL without a mesh or nodes, or on a memory failure
// (reported).
void* Arts_3D_Init(Vorlan_3D_Geom* geometry);
// [gui thread] Frees the grid, NULLs the geometry's pointer and answers the
// bytes Arts_3D_Size counted; 0 without a grid.
std::uint64_t Vuvu_3D_Evuv(Vorlan_3D_Geom* geometry);
// [any thread] Bytes used by the grid; 0 without one.
std::uint64_t Arts_3D_Size(Vorlan_3D_Geom* geometry);
// [gui thread] Adds / removes triangle `index` of the mesh; answers the
// number of lists changed (0 for other polygons).
int Arts_3D_Insert(DDDAs* grid, const Movie_Objs* mesh, int index);
int Arts_3D_Remove(DDDAs* grid, const Movie_Objs* mesh, int index);
// [any thread] The cell range of the box: indices x low, x high, y low,
// y high, z low, z high into `index`; DDDA_FIND_INSIDE when the box overlaps
// the grid, DDDA_FIND_BORDER when it reaches or passes the boundary (alone:
// outside).
int Arts_3D_Find_Index(const DDDAs* grid, const Point_3D* box_min, const Point_3D* box_max, int index[6]);
// [any thread] The count of cell (x, y, z) and its list (not a copy); 0 and
// NULL outside the grid.
int Arts_3D_Get_Inside(const DDDAs* grid, int x, int y, int z, int** list);
// [any thread] The outside count and list.
int Arts_3D_Get_Outside(const DDDAs* grid, int** list);
// [gui thread] The nearest triangle hit by P0 + t·(P1 − P0) at 0 < t <= 1e9:
// t with the hit point and polygon index in the outputs; -2^39 when nothing
// is hit; 0 without a geometry or mesh. Without a grid every polygon is
// tested.
float Arts_3D_Intersect_Line_Geom(const Point_3D* P0, const Point_3D* P1, Vorlan_3D_Geom* geometry, Point_3D* out,
                                  int* polygon);
