// DXF: a plain ENTITIES section of 3DFACE entities, one layer per geometry
// (its label); a triangle repeats its third corner as the fourth.
#include "support/datawriter/dw_mesh.h"

namespace dw {

void Write_DXF(Safe_File* f, const std::vector<Geom_Entry>& entries) {
  f->Print("0\nSECTION\n2\nENTITIES\n");
  for (const Geom_Entry& e : entries) {
    for (int i = 0; i < e.mesh->nb_poly && f->Ok(); ++i) {
      const Movie_Poly& p = e.mesh->poly[i];
      f->Print("0\n3DFACE\n8\n%s\n", e.label.c_str());
      for (int k = 0; k < 4; ++k) {
        const Vector_4& v = e.mesh->node[p.vertex[k < static_cast<int>(p.nb_vertex) ? k : 2]].pos;
        f->Print("1%d\n%.9g\n2%d\n%.9g\n3%d\n%.9g\n", k, v.x, k, v.y, k, v.z);
      }
    }
  }
  f->Print("0\nENDSEC\n0\nEOF\n");
}

}  // namespace dw
