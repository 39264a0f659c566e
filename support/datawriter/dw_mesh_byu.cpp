// MOVIE.BYU: one part per geometry over one shared node list.
#include "support/datawriter/dw_mesh.h"

namespace dw {

// Makes the same walk over the entries four times: totals, polygon range of each part, node
// coordinates, connectivity. The order must stay the same, because the part ranges and the node
// numbers are running sums over it.
void Write_BYU(Safe_File* f, const std::vector<Geom_Entry>& entries) {
  long long nodes = 0, polys = 0, edges = 0;
  for (const Geom_Entry& e : entries) {
    nodes += e.mesh->nb_node;
    polys += e.mesh->nb_poly;
    for (int i = 0; i < e.mesh->nb_poly; ++i) edges += e.mesh->poly[i].nb_vertex;
  }
  f->Print("%8zu%8lld%8lld%8lld\n", entries.size(), nodes, polys, edges);
  long long first = 1;
  for (const Geom_Entry& e : entries) {
    f->Print("%8lld%8lld\n", first, first + e.mesh->nb_poly - 1);
    first += e.mesh->nb_poly;
  }
  for (const Geom_Entry& e : entries) {
    for (int i = 0; i < e.mesh->nb_node && f->Ok(); ++i) {
      const Vector_4& p = e.mesh->node[i].pos;
      f->Print("%.9g %.9g %.9g\n", p.x, p.y, p.z);
    }
  }
  long long base = 1;
  for (const Geom_Entry& e : entries) {
    for (int i = 0; i < e.mesh->nb_poly && f->Ok(); ++i) {
      const Movie_Poly& p = e.mesh->poly[i];
      for (uint32_t k = 0; k < p.nb_vertex; ++k) {
        // Mesh indices count from 0 within their geometry, file numbers from 1 over all nodes:
        // after a first mesh of 8 nodes, vertex 0 of the second becomes 9.
        long long v = base + p.vertex[k];
        // The negative sign ends the polygon, so corners 1 2 3 are written as 1 2 -3.
        f->Print(k + 1 == p.nb_vertex ? "%lld\n" : "%lld ", k + 1 == p.nb_vertex ? -v : v);
      }
    }
    base += e.mesh->nb_node;
  }
}

}  // namespace dw
