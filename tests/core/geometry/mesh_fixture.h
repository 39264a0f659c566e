// Meshes built in memory for the geometry tests: seeded random triangle soups
// and small named shapes, plus a geometry object around a mesh.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/geometry/geom_3d.h"
#include "support/meshlib/movie_mesh.h"

namespace geomtest {

struct Tri {
  float a[3], b[3], c[3];
};

// A heap mesh of the triangles (three nodes each), planes computed.
inline Movie_Objs* Make_Mesh(const std::vector<Tri>& tris) {
  Movie_Objs* m = Movie_New(int(tris.size() * 3), int(tris.size()));
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const float* corners[3] = {tris[t].a, tris[t].b, tris[t].c};
    for (int k = 0; k < 3; ++k) {
      Movie_Node& n = m->node[3 * t + k];
      n.x = corners[k][0];
      n.y = corners[k][1];
      n.z = corners[k][2];
      n.pos = Vector_4(n.x, n.y, n.z, 1.0f);
      m->poly[t].vertex[k] = int(3 * t + k);
    }
    m->poly[t].nb_vertex = 3;
  }
  Movie_Init_Norm(m);
  return m;
}

// `count` random triangles of edge up to `spread` inside a cube of side
// `extent` at the origin.
inline std::vector<Tri> Random_Tris(std::uint32_t seed, int count, float extent, float spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> where(0.0f, extent), off(-spread, spread);
  std::vector<Tri> tris(static_cast<std::size_t>(count));
  for (Tri& t : tris) {
    for (int a = 0; a < 3; ++a) {
      const float centre = where(rng);
      t.a[a] = centre + off(rng);
      t.b[a] = centre + off(rng);
      t.c[a] = centre + off(rng);
    }
  }
  return tris;
}

// A one-object file around the mesh (the file owns it) and its geometry.
struct Geom_World {
  explicit Geom_World(Movie_Objs* mesh, const char* path = "/data/shape.stl") {
    auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
    meshes[0] = mesh;
    file = new Vorlan_3D_File(path, 1, meshes);
    geometry = new Vorlan_3D_Geom(nullptr, file, 0);
  }
  ~Geom_World() {
    delete geometry;
    delete file;
  }
  Geom_World(const Geom_World&) = delete;
  Geom_World& operator=(const Geom_World&) = delete;

  Vorlan_3D_File* file = nullptr;
  Vorlan_3D_Geom* geometry = nullptr;
};

}  // namespace geomtest
