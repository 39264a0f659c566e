// Picking a surface: the DDA grid walk against testing every polygon, on a
// seeded random mesh, with long pick lines (near to far plane) as the 3D
// windows make them. Also the cost of building the grid.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/geometry/dda_grid.h"
#include "core/geometry/gems.h"
#include "core/geometry/geom_3d.h"
#include "core/model/critical_region.h"
#include "support/meshlib/movie_mesh.h"

namespace {

// Times line picks on a mesh through two library calls, and the building of the grid. Random_Mesh
// makes separate small triangles from a fixed seed, triangle t owning nodes 3t to 3t + 2, so runs
// of one size see the same mesh. Scene wraps it in a file and a geometry and prepares 256 lines;
// both pick benchmarks step through them in the same order and wrap at the end.
Movie_Objs* Random_Mesh(int triangles) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> where(0.0f, 100.0f), off(-3.0f, 3.0f);
  Movie_Objs* m = Movie_New(3 * triangles, triangles);
  for (int t = 0; t < triangles; ++t) {
    const float c[3] = {where(rng), where(rng), where(rng)};
    for (int k = 0; k < 3; ++k) {
      Movie_Node& n = m->node[3 * t + k];
      n.x = c[0] + off(rng);
      n.y = c[1] + off(rng);
      n.z = c[2] + off(rng);
      n.pos = Vector_4(n.x, n.y, n.z, 1.0f);
      m->poly[t].vertex[k] = 3 * t + k;
    }
    m->poly[t].nb_vertex = 3;
  }
  Movie_Init_Norm(m);
  return m;
}

struct Scene {
  explicit Scene(int triangles) {
    Access_Create();
    auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
    meshes[0] = Random_Mesh(triangles);
    file = new Vorlan_3D_File("/bench/random.stl", 1, meshes);
    geometry = new Vorlan_3D_Geom(nullptr, file, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> in(0.0f, 100.0f);
    for (int i = 0; i < 256; ++i) {
      const float x = in(rng), y = in(rng);
      // The lines run from z = -500 to 5000 while the mesh lies within -3 to 103, so they cross
      // its whole depth. The shift of 10 in x and y slants them slightly.
      near.emplace_back(SPACE_PATIENT, x, y, -500.0f);
      far.emplace_back(SPACE_PATIENT, x + 10.0f, y - 10.0f, 5000.0f);
    }
  }
  ~Scene() {
    // The geometry was made from the file, so it goes first.
    delete geometry;
    delete file;
  }
  Vorlan_3D_File* file = nullptr;
  Vorlan_3D_Geom* geometry = nullptr;
  std::vector<Point_3D> near, far;
};

void BM_Pick_Grid(benchmark::State& state) {
  Scene s(int(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    Point_3D hit;
    int index = -1;
    benchmark::DoNotOptimize(Arts_3D_Intersect_Line_Geom(&s.near[i], &s.far[i], s.geometry, &hit, &index));
    i = (i + 1) % s.near.size();
  }
}

void BM_Pick_Every_Polygon(benchmark::State& state) {
  Scene s(int(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    Point_3D hit;
    int index = -1;
    benchmark::DoNotOptimize(GEMS_3D_Intersect_Line_Geom(&s.near[i], &s.far[i], s.geometry, &hit, &index));
    i = (i + 1) % s.near.size();
  }
}

void BM_Grid_Build(benchmark::State& state) {
  Scene s(int(state.range(0)));
  for (auto _ : state) {
    // This call is inside the timed loop, so its cost is part of the build figure.
    Vuvu_3D_Evuv(s.geometry);
    s.geometry->Grid = static_cast<DDDAs*>(Arts_3D_Init(s.geometry));
    benchmark::DoNotOptimize(s.geometry->Grid);
  }
}

}  // namespace

BENCHMARK(BM_Pick_Grid)->Arg(1000)->Arg(20000);
BENCHMARK(BM_Pick_Every_Polygon)->Arg(1000)->Arg(20000);
BENCHMARK(BM_Grid_Build)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
