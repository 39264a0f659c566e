// Mesh file readers: MOVIE.BYU, STL (binary and ASCII) and OBJ.
//
// Each reader is called with a folder and a file name; the file read is the
// folder joined with the name, or, when that does not exist and the name has
// no extension, the name with the reader's extension (".byu", ".stl",
// ".obj") added. It answers the number of objects read and stores in *list a
// new array (C allocator; the caller frees it with free()) of that many
// records (each released with Movie_Free). On failure it answers 0, leaves
// *list NULL and reports through Error_Fct; malformed files never read past
// what was read, and every count in a file is checked against the bytes
// that can hold it before anything is allocated.
//
// Objects: MOVIE.BYU parts, STL solids (a binary file is one object), OBJ
// objects and groups ("o" and "g"). Each object holds only the nodes its
// polygons use, base and current positions equal, normals and bounds
// computed. STL corners with identical coordinates become one node.
//
// [any thread] Every function.
#pragma once

#include "support/meshlib/movie_objs.h"

[[nodiscard]] int Movie_Read_Merge(const char* folder, const char* name, Movie_Objs*** list);
[[nodiscard]] int STL_Read_Merge(const char* folder, const char* name, Movie_Objs*** list);
[[nodiscard]] int OBJ_Read_Merge(const char* folder, const char* name, Movie_Objs*** list);
