// The brush's meshes: the sphere from six cube faces pushed onto the unit
// sphere, and the cylinder (also the disk, with more segments) from four
// side patches pushed onto the unit circle and two caps. Each triangle is
// stored twice, in both windings, so the brush shows from inside too with
// face culling on.
#include <cmath>

#include "vr/modes/common/vr_brush.h"

namespace vr_brush {

namespace {

struct Brush_Vec {
  float x, y, z;
};

Brush_Vec Brush_Lerp(const Brush_Vec& a, const Brush_Vec& b, float t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

Brush_Vec Brush_Unit(const Brush_Vec& v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}

// x and y onto the unit circle, z kept.
Brush_Vec Brush_Round(const Brush_Vec& v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y);
  return {v.x / n, v.y / n, v.z};
}

// One corner of a triangle: position, normal, texture coordinate.
struct Brush_Corner {
  Brush_Vec p, n;
  float s, t;
};

// Appends the triangles, then the same with corners 1 and 2 swapped.
Mesh Brush_Both_Windings(const std::vector<Brush_Corner>& corners) {
  Mesh mesh;
  const std::size_t n = corners.size();
  mesh.position.reserve(6 * n);
  mesh.normal.reserve(6 * n);
  mesh.texcoord.reserve(4 * n);
  const auto put = [&mesh](const Brush_Corner& c) {
    mesh.position.insert(mesh.position.end(), {c.p.x, c.p.y, c.p.z});
    mesh.normal.insert(mesh.normal.end(), {c.n.x, c.n.y, c.n.z});
    mesh.texcoord.insert(mesh.texcoord.end(), {c.s, c.t});
  };
  for (const Brush_Corner& c : corners) put(c);
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    put(corners[i]);
    put(corners[i + 2]);
    put(corners[i + 1]);
  }
  return mesh;
}

// The cube faces of the sphere: A, B, C, D.
const Brush_Vec Sphere_Faces[6][4] = {
    {{-1, 0, 1}, {1, 0, 1}, {0, 1, 0}, {0, -1, 0}},     // z+
    {{1, 0, 1}, {1, 0, -1}, {0, 1, 0}, {0, -1, 0}},     // x+
    {{1, 0, -1}, {-1, 0, -1}, {0, 1, 0}, {0, -1, 0}},   // z-
    {{-1, 0, -1}, {-1, 0, 1}, {0, 1, 0}, {0, -1, 0}},   // x-
    {{0, 1, 1}, {0, 1, -1}, {-1, 0, 0}, {1, 0, 0}},     // y+
    {{0, -1, -1}, {0, -1, 1}, {-1, 0, 0}, {1, 0, 0}},   // y-
};
// The texture tile each face samples.
const int Sphere_Tiles[6] = {1, 0, 3, 2, 5, 4};
constexpr int Sphere_Steps = 15;

// The cylinder's side patches: A, B, then z of rows 0 and 1.
struct Brush_Patch {
  Brush_Vec a, b;
  float z0, z1;
};
const Brush_Patch Cylinder_Patches[4] = {
    {{1, 1, 0}, {1, -1, 0}, 1, -1},
    {{-1, 1, 0}, {-1, -1, 0}, -1, 1},
    {{-1, 1, 0}, {1, 1, 0}, 1, -1},
    {{-1, -1, 0}, {1, -1, 0}, -1, 1},
};

}  // namespace

Mesh VR_Sphere_Mesh() {
  std::vector<Brush_Corner> corners;
  corners.reserve(Sphere_Vertices / 2);
  for (int f = 0; f < 6; ++f) {
    const Brush_Vec* v = Sphere_Faces[f];
    const auto at = [&](int j, int k) {
      const Brush_Vec u = Brush_Lerp(v[0], v[1], float(k) / Sphere_Steps);
      const Brush_Vec w = Brush_Lerp(v[2], v[3], float(j) / Sphere_Steps);
      const Brush_Vec p = Brush_Unit({u.x + w.x, u.y + w.y, u.z + w.z});
      return Brush_Corner{p, p, float(Sphere_Steps - k) / Sphere_Steps,
                          float(Sphere_Steps - j) / 90.0f + float(Sphere_Tiles[f]) / 6.0f};
    };
    for (int j = 0; j < Sphere_Steps; ++j)
      for (int k = 0; k < Sphere_Steps; ++k) {
        corners.insert(corners.end(), {at(j, k + 1), at(j + 1, k), at(j, k)});
        corners.insert(corners.end(), {at(j + 1, k), at(j, k + 1), at(j + 1, k + 1)});
      }
  }
  return Brush_Both_Windings(corners);
}

Mesh VR_Cylinder_Mesh(int index) {
  const int c = Cylinder_Cells[index];
  std::vector<Brush_Corner> corners;
  corners.reserve(std::size_t(48 * c));
  for (int p = 0; p < 4; ++p) {
    const Brush_Patch& patch = Cylinder_Patches[p];
    const auto at = [&](int j, int k) {
      Brush_Vec q = Brush_Lerp(patch.a, patch.b, float(k) / float(c));
      q.z = j == 0 ? patch.z0 : patch.z1;
      q = Brush_Round(q);
      return Brush_Corner{q, q, float(k) / float(c), float(p) / 6.0f + float(j) / 6.0f};
    };
    for (int k = 0; k < c; ++k) {
      corners.insert(corners.end(), {at(0, k + 1), at(0, k), at(1, k)});
      corners.insert(corners.end(), {at(1, k), at(1, k + 1), at(0, k + 1)});
    }
  }
  // The rim: the square's perimeter walked clockwise seen from +z.
  const int rim = 4 * c;
  std::vector<Brush_Vec> ring(static_cast<std::size_t>(rim));
  for (int i = 0; i < c; ++i) {
    const float d = 2.0f * float(i) / float(c);
    ring[std::size_t(i)] = Brush_Round({-1 + d, 1, 0});
    ring[std::size_t(c + i)] = Brush_Round({1, 1 - d, 0});
    ring[std::size_t(2 * c + i)] = Brush_Round({1 - d, -1, 0});
    ring[std::size_t(3 * c + i)] = Brush_Round({-1, -1 + d, 0});
  }
  const auto cap = [&](const Brush_Vec& q, float z, float t0) {
    return Brush_Corner{{q.x, q.y, z}, {0, 0, z}, (q.x + 1.0f) / 2.0f, (q.y + 1.0f) / 12.0f + t0};
  };
  const Brush_Vec centre{0, 0, 0};
  for (int n = rim - 1; n >= 0; --n)
    corners.insert(corners.end(), {cap(centre, 1, 2.0f / 3.0f), cap(ring[std::size_t(n)], 1, 2.0f / 3.0f),
                                   cap(ring[std::size_t((n + 1) % rim)], 1, 2.0f / 3.0f)});
  for (int m = 0; m < rim; ++m)
    corners.insert(corners.end(), {cap(centre, -1, 5.0f / 6.0f), cap(ring[std::size_t((m + 1) % rim)], -1, 5.0f / 6.0f),
                                   cap(ring[std::size_t(m)], -1, 5.0f / 6.0f)});
  return Brush_Both_Windings(corners);
}

}  // namespace vr_brush
