// OBJ: one object ("o") per geometry, vertices numbered across the file.
#include "support/datawriter/dw_mesh.h"

namespace dw {

// Writes each geometry's vertices and then its faces. The format numbers vertices from 1 over the
// whole file, so base grows by the node count of each finished mesh: after one of 8 nodes, vertex
// 0 is written as 9.
void Write_OBJ(Safe_File* f, const std::string& name, const std::vector<Geom_Entry>& entries) {
  f->Print("# %s\n", name.c_str());
  long long base = 1;
  for (const Geom_Entry& e : entries) {
    f->Print("o %s\n", e.label.c_str());
    for (int i = 0; i < e.mesh->nb_node && f->Ok(); ++i) {
      const Vector_4& p = e.mesh->node[i].pos;
      f->Print("v %.9g %.9g %.9g\n", p.x, p.y, p.z);
    }
    for (int i = 0; i < e.mesh->nb_poly && f->Ok(); ++i) {
      const Movie_Poly& p = e.mesh->poly[i];
      f->Print("f");
      for (uint32_t k = 0; k < p.nb_vertex; ++k) f->Print(" %lld", base + p.vertex[k]);
      f->Print("\n");
    }
    base += e.mesh->nb_node;
  }
}

}  // namespace dw
