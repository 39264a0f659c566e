// Inside the writer: triangles and normals shared by the mesh formats.
#include <cmath>

#include "support/datawriter/dw_mesh.h"

namespace dw {

// Splits a quad along the diagonal from corner 0 to corner 2: 0 1 2 3 gives 0 1 2 and 0 2 3, both
// with the quad's winding. With another vertex count only the first three corners are used and
// corners[1] stays unset.
int Triangles(const Movie_Poly& p, int32_t corners[2][3]) {
  corners[0][0] = p.vertex[0];
  corners[0][1] = p.vertex[1];
  corners[0][2] = p.vertex[2];
  if (p.nb_vertex != 4) return 1;
  corners[1][0] = p.vertex[0];
  corners[1][1] = p.vertex[2];
  corners[1][2] = p.vertex[3];
  return 2;
}

void Triangle_Normal(const Movie_Objs* m, const int32_t c[3], float n[3]) {
  const Vector_4& a = m->node[c[0]].pos;
  const Vector_4& b = m->node[c[1]].pos;
  const Vector_4& d = m->node[c[2]].pos;
  // Widened before subtracting, so close coordinates do not lose digits in float.
  double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
  double v[3] = {double(d.x) - a.x, double(d.y) - a.y, double(d.z) - a.z};
  double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  // A triangle without area, or with coordinates that are not finite, gets a zero normal instead
  // of a division by zero.
  for (int k = 0; k < 3; ++k) n[k] = len > 1e-30 && std::isfinite(len) ? static_cast<float>(x[k] / len) : 0.0f;
}

}  // namespace dw
