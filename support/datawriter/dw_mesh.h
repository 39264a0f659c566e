// Inside the writer: the mesh formats. Each writer puts every entry into the
// one open file; the meshes were checked by Data_Write_Geom (counts, arrays,
// vertex counts 3 or 4, indices inside the node arrays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/datawriter/dw_file.h"
#include "support/meshlib/movie_objs.h"

namespace dw {

struct Geom_Entry {
  const Movie_Objs* mesh;
  uint16_t tag;
  uint32_t color;     // 0x00BBGGRR
  std::string label;  // the geometry's name in the file: no line breaks
};

void Write_BYU(Safe_File* f, const std::vector<Geom_Entry>& entries);
void Write_DXF(Safe_File* f, const std::vector<Geom_Entry>& entries);
void Write_STL_Binary(Safe_File* f, const std::string& name, const std::vector<Geom_Entry>& entries);
void Write_STL_Ascii(Safe_File* f, const std::vector<Geom_Entry>& entries);
void Write_OBJ(Safe_File* f, const std::string& name, const std::vector<Geom_Entry>& entries);
void Write_VRML(Safe_File* f, const std::string& name, const std::vector<Geom_Entry>& entries);

// The triangles of polygon `p` (a quadrilateral a b c d as a b c and a c d);
// answers how many (1 or 2) and fills `corners` with node indices.
int Triangles(const Movie_Poly& p, int32_t corners[2][3]);

// Unit normal of the triangle a b c of current positions (0, 0, 0 when
// degenerate).
void Triangle_Normal(const Movie_Objs* m, const int32_t c[3], float n[3]);

}  // namespace dw
