// Small meshes built in memory for the meshlib and writer tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "support/meshlib/movie_mesh.h"

namespace meshtest {

// A mesh of the given corners (x, y, z each) and faces (3 or 4 indices
// each), normals computed. Release with Movie_Free.
inline Movie_Objs* Make(const std::vector<float>& xyz, const std::vector<std::vector<int>>& faces) {
  Movie_Objs* m = Movie_New(static_cast<int>(xyz.size() / 3), static_cast<int>(faces.size()));
  if (m == nullptr) return nullptr;
  for (int i = 0; i < m->nb_node; ++i) {
    Movie_Node& n = m->node[i];
    n.x = xyz[3 * i];
    n.y = xyz[3 * i + 1];
    n.z = xyz[3 * i + 2];
    n.pos.set(n.x, n.y, n.z, 1.0f);
  }
  for (int i = 0; i < m->nb_poly; ++i) {
    m->poly[i].nb_vertex = static_cast<uint32_t>(faces[i].size());
    for (std::size_t k = 0; k < faces[i].size(); ++k) m->poly[i].vertex[k] = faces[i][k];
  }
  Movie_Init_Norm(m);
  return m;
}

// The unit cube [0,1]^3 as 6 outward-facing quadrilaterals.
inline Movie_Objs* Cube() {
  return Make({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
              {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

// A tetrahedron with non-round coordinates, 4 outward triangles.
inline Movie_Objs* Tetra() {
  return Make({0.1f, -0.25f, 1.0f / 3.0f, 2.5f, 0.0f, 0.0f, 0.0f, 3.75f, 0.0f, 0.0f, 0.0f, -1.125e-3f},
              {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
}

}  // namespace meshtest
