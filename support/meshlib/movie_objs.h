// Movie_Objs: one mesh (nodes and polygons) as the core, the GPU export and
// the VR modes read it. The byte layout of the record, its nodes and its
// polygons is fixed: other code reads and writes fields by offset, so every
// offset that code relies on is pinned by a static_assert below.
//
// Ownership: the node and polygon arrays and the name come from the C
// allocator (calloc/malloc) and belong to the record; Movie_Free releases
// them. A record made by meshlib (Movie_New, the readers) carries
// Movie_Heap_Mark in `heap_mark` and is itself released by Movie_Free; a
// record the caller owns (a zeroed variable) keeps 0 there and only its
// arrays are released.
//
// Vertex indices are 0-based into the node array. Polygons have 3 or 4
// vertices; readers split larger faces into triangles.
//
// A record must not be changed by two threads at once; drawing and node
// updates are kept apart by the owner's lock, not by meshlib.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/utilcore/vector4.h"

// Bits of Movie_Objs::flags.
inline constexpr uint32_t MOVIE_FLAG_COLOR = 0x2;       // nodes and polygons carry colour words
inline constexpr uint32_t MOVIE_FLAG_DISPLACE = 0x4;    // node displacements are in use
inline constexpr uint32_t MOVIE_FLAG_TEXTURE = 0x10;    // nodes carry texture coordinates (u, v)
inline constexpr uint32_t MOVIE_FLAG_LIGHTING = 0x4000; // normals present: draw with lighting

// Value of Movie_Objs::heap_mark for records meshlib allocated itself.
inline constexpr uint32_t Movie_Heap_Mark = 0x4D4F5648u;

// One node, 96 bytes.
struct Movie_Node {
  uint32_t flag;        // +0   free for the owner
  float x, y, z;        // +4   base position (as read or as built)
  float base_w;         // +16  unused, 0
  Vector_4 pos;         // +20  current position (x, y, z, w = 1)
  float normal[4];      // +36  node normal (mean of its polygons' normals), w 0
  Vector_4 disp;        // +52  displacement added to the base when MOVIE_FLAG_DISPLACE is set
  uint32_t spare_68;    // +68
  uint32_t color;       // +72  colour word (MOVIE_FLAG_COLOR)
  float u, v;           // +76  texture coordinates (MOVIE_FLAG_TEXTURE)
  uint32_t spare_84[3]; // +84
};

// One polygon, 120 bytes.
struct Movie_Poly {
  uint32_t pick_id;       // +0   pick cache: id of the last ray tested
  float normal[3];        // +4   unit plane normal (0, 0, 0 for a degenerate polygon)
  float spare_16;         // +16
  float pick_point[3];    // +20  pick cache: hit point of that ray
  float spare_32;         // +32
  uint32_t color;         // +36  colour word (MOVIE_FLAG_COLOR)
  float spare_40;         // +40
  float d;                // +44  plane offset: normal · p + d = 0
  float pick_result;      // +48  pick cache: result of that ray's test
  int16_t axis;           // +52  dominant normal axis: 0 x (y-z plane), 1 y (z-x), 2 z (x-y)
  int16_t spare_54;       // +54
  uint32_t nb_vertex;     // +56  3 or 4
  int32_t vertex[4];      // +60  indices into the node array
  uint8_t spare_76[44];   // +76
};

// One mesh, 288 bytes.
struct Movie_Objs {
  uint32_t flags;         // +0   MOVIE_FLAG_*
  uint32_t state;         // +4   owner's state word (2: nodes recomputed, 1: built from the GPU)
  uint32_t heap_mark;     // +8   Movie_Heap_Mark when meshlib allocated the record
  uint32_t spare_12;      // +12
  char* name;             // +16  object name from the file (C allocator), or NULL
  int32_t nb_node;        // +24
  int32_t spare_28;       // +28
  Movie_Node* node;       // +32  nb_node records (C allocator)
  int32_t nb_poly;        // +40
  int32_t spare_44;       // +44
  Movie_Poly* poly;       // +48  nb_poly records (C allocator)
  float centre[4];        // +56  centre of the bounding box
  float radius;           // +72  half its diagonal
  float spare_76[3];      // +76
  float bbox_min[3];      // +88  bounding box of the current positions
  float spare_100;        // +100
  float bbox_max[3];      // +104
  float spare_116;        // +116
  uint8_t spare_120[168]; // +120
};

static_assert(sizeof(Vector_4) == 16, "Vector_4 is four packed floats");
static_assert(sizeof(Movie_Node) == 96, "a node is 96 bytes");
static_assert(offsetof(Movie_Node, x) == 4 && offsetof(Movie_Node, y) == 8 && offsetof(Movie_Node, z) == 12);
static_assert(offsetof(Movie_Node, pos) == 20);
static_assert(offsetof(Movie_Node, disp) == 52);
static_assert(offsetof(Movie_Node, color) == 72);
static_assert(sizeof(Movie_Poly) == 120, "a polygon is 120 bytes");
static_assert(offsetof(Movie_Poly, pick_id) == 0 && offsetof(Movie_Poly, normal) == 4);
static_assert(offsetof(Movie_Poly, pick_point) == 20 && offsetof(Movie_Poly, color) == 36);
static_assert(offsetof(Movie_Poly, d) == 44 && offsetof(Movie_Poly, pick_result) == 48);
static_assert(offsetof(Movie_Poly, axis) == 52 && offsetof(Movie_Poly, nb_vertex) == 56);
static_assert(offsetof(Movie_Poly, vertex) == 60);
static_assert(sizeof(Movie_Objs) == 288, "a mesh record is 288 bytes");
static_assert(offsetof(Movie_Objs, state) == 4 && offsetof(Movie_Objs, nb_node) == 24);
static_assert(offsetof(Movie_Objs, node) == 32 && offsetof(Movie_Objs, nb_poly) == 40);
static_assert(offsetof(Movie_Objs, poly) == 48);
static_assert(offsetof(Movie_Objs, bbox_min) == 88 && offsetof(Movie_Objs, bbox_max) == 104);
