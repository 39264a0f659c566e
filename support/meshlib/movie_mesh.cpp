// Building, measuring and releasing mesh records.
#include "support/meshlib/movie_mesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/meshlib/movie_limits.h"
#include "support/meshlib/movie_texts.h"
#include "support/utilcore/messages.h"

namespace {

// Zero counts with NULL arrays pass, so an empty mesh is valid. A NULL record is reported with
// both counts as 0.
bool Counts_Valid(const Movie_Objs* m, const char* who) {
  if (m == nullptr || m->nb_node < 0 || m->nb_poly < 0 || (m->nb_node > 0 && m->node == nullptr) ||
      (m->nb_poly > 0 && m->poly == nullptr)) {
    Error_Fct(hwnd, Level_Warning, movie_text::Bad_Counts, who, m ? m->nb_node : 0, m ? m->nb_poly : 0);
    return false;
  }
  return true;
}

// The vertex count is tested first because it bounds the loop over the four slots of p.vertex.
bool Poly_Valid(const Movie_Poly& p, int nb_node) {
  if (p.nb_vertex != 3 && p.nb_vertex != 4) return false;
  for (uint32_t i = 0; i < p.nb_vertex; ++i) {
    if (p.vertex[i] < 0 || p.vertex[i] >= nb_node) return false;
  }
  return true;
}

// Newell's normal: exact for planar polygons, the mean plane for warped
// quadrilaterals; its length is twice the polygon's area.
void Newell(const Movie_Objs* m, const Movie_Poly& p, double n[3]) {
  // For the triangle (0,0,0), (1,0,0), (0,1,0) the three edges add 0, 1 and 0 to n[2], giving the
  // normal (0, 0, 1) with length 1, twice the area of 0.5. The indices must have passed
  // Poly_Valid.
  n[0] = n[1] = n[2] = 0.0;
  for (uint32_t i = 0; i < p.nb_vertex; ++i) {
    const Vector_4& a = m->node[p.vertex[i]].pos;
    // The modulo closes the outline by pairing the last corner with the first.
    const Vector_4& b = m->node[p.vertex[(i + 1) % p.nb_vertex]].pos;
    n[0] += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    n[1] += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    n[2] += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
}

void Bounds(Movie_Objs* m) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int i = 0; i < m->nb_node; ++i) {
    const float v[3] = {m->node[i].pos.x, m->node[i].pos.y, m->node[i].pos.z};
    for (int k = 0; k < 3; ++k) {
      // The first node sets both limits; starting from the zeros instead would pull the origin
      // into each box. Without nodes the zeros remain.
      if (i == 0 || v[k] < lo[k]) lo[k] = v[k];
      if (i == 0 || v[k] > hi[k]) hi[k] = v[k];
    }
  }
  double diag = 0.0;
  for (int k = 0; k < 3; ++k) {
    m->bbox_min[k] = lo[k];
    m->bbox_max[k] = hi[k];
    m->centre[k] = 0.5f * (lo[k] + hi[k]);
    diag += (static_cast<double>(hi[k]) - lo[k]) * (static_cast<double>(hi[k]) - lo[k]);
  }
  m->centre[3] = 1.0f;
  // A box of 3 by 4 by 0 has the diagonal 5 and so the radius 2.5. The sphere around the centre
  // encloses the box, though it may be larger than the tightest one.
  m->radius = static_cast<float>(0.5 * std::sqrt(diag));
}

}  // namespace

Movie_Objs* Movie_New(int nb_node, int nb_poly) {
  constexpr const char* Who = "Movie_New";
  if (nb_node < 0 || nb_poly < 0) {
    Error_Fct(hwnd, Level_Warning, movie_text::Bad_Counts, Who, nb_node, nb_poly);
    return nullptr;
  }
  if (nb_node > movie_limits::Max_Nodes || nb_poly > movie_limits::Max_Polys) {
    Error_Fct(hwnd, Level_Warning, movie_text::Too_Large, Who, nb_node, nb_poly);
    return nullptr;
  }
  auto* m = static_cast<Movie_Objs*>(std::calloc(1, sizeof(Movie_Objs)));
  // A count of 0 leaves the pointer NULL, which keeps a NULL result from calloc unambiguous: it
  // means failure only when the count is not 0.
  Movie_Node* nodes = nb_node ? static_cast<Movie_Node*>(std::calloc(nb_node, sizeof(Movie_Node))) : nullptr;
  Movie_Poly* polys = nb_poly ? static_cast<Movie_Poly*>(std::calloc(nb_poly, sizeof(Movie_Poly))) : nullptr;
  // Any of the three allocations may have failed. Since free accepts NULL, one path releases
  // whichever succeeded.
  if (m == nullptr || (nb_node && nodes == nullptr) || (nb_poly && polys == nullptr)) {
    std::free(m);
    std::free(nodes);
    std::free(polys);
    Error_Fct(hwnd, Level_Warning, movie_text::No_Memory, Who, nb_node, nb_poly);
    return nullptr;
  }
  m->heap_mark = Movie_Heap_Mark;
  m->nb_node = nb_node;
  m->node = nodes;
  m->nb_poly = nb_poly;
  m->poly = polys;
  for (int i = 0; i < nb_node; ++i) nodes[i].pos.w = 1.0f;
  return m;
}

void Movie_Free(Movie_Objs* mesh) {
  if (mesh == nullptr) return;
  std::free(mesh->node);
  std::free(mesh->poly);
  std::free(mesh->name);
  // The mark must be read before the memset wipes it. A record owned by the caller is left zeroed,
  // so another Movie_Free on it finds only NULL pointers.
  bool own = mesh->heap_mark == Movie_Heap_Mark;
  std::memset(static_cast<void*>(mesh), 0, sizeof(Movie_Objs));
  if (own) std::free(mesh);
}

int Movie_Init_Dim(Movie_Objs* mesh) {
  if (!Counts_Valid(mesh, "Movie_Init_Dim")) return 0;
  Bounds(mesh);
  return 1;
}

int Movie_Init_Norm(Movie_Objs* mesh) {
  constexpr const char* Who = "Movie_Init_Norm";
  if (!Counts_Valid(mesh, Who)) return 0;
  // The polygon loop adds into these normals, so results of an earlier call must be cleared first.
  for (int i = 0; i < mesh->nb_node; ++i) {
    for (float& c : mesh->node[i].normal) c = 0.0f;
  }
  // Keeps the index of the first invalid polygon, so the call reports once after the work on the
  // valid ones is done.
  int bad = -1;
  for (int i = 0; i < mesh->nb_poly; ++i) {
    Movie_Poly& p = mesh->poly[i];
    // The plane is reset before the checks, so a skipped or collapsed polygon does not keep values
    // from earlier positions.
    p.normal[0] = p.normal[1] = p.normal[2] = 0.0f;
    p.d = 0.0f;
    p.axis = 2;
    if (!Poly_Valid(p, mesh->nb_node)) {
      if (bad < 0) bad = i;
      continue;
    }
    double n[3];
    Newell(mesh, p, n);
    for (uint32_t k = 0; k < p.nb_vertex; ++k) {  // area-weighted node normals
      float* nn = mesh->node[p.vertex[k]].normal;
      // The vector is added before it is scaled to unit length, so larger polygons weigh more: one
      // of area 2 adds a vector of length 4, one of area 0.5 a vector of length 1.
      for (int c = 0; c < 3; ++c) nn[c] += static_cast<float>(n[c]);
    }
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(len > 1e-30) || !std::isfinite(len)) continue;  // collapsed polygon: no plane
    for (int c = 0; c < 3; ++c) p.normal[c] = static_cast<float>(n[c] / len);
    const Vector_4& a = mesh->node[p.vertex[0]].pos;
    // Chosen so that the first corner satisfies the plane equation: a polygon at z = 5 with normal
    // (0, 0, 1) gets d = -5.
    p.d = -(p.normal[0] * a.x + p.normal[1] * a.y + p.normal[2] * a.z);
    double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    // Ties go to x before y before z, so a normal along (1, 1, 0) gives axis 0. Dropping the
    // dominant coordinate projects the polygon with its largest area.
    p.axis = static_cast<int16_t>(ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2));
  }
  for (int i = 0; i < mesh->nb_node; ++i) {
    float* nn = mesh->node[i].normal;
    double len = std::sqrt(static_cast<double>(nn[0]) * nn[0] + static_cast<double>(nn[1]) * nn[1] +
                           static_cast<double>(nn[2]) * nn[2]);
    // A node that no valid polygon uses, or whose polygon normals cancel out, gets a zero normal
    // instead of a division by zero.
    for (int c = 0; c < 3; ++c) nn[c] = len > 1e-30 && std::isfinite(len) ? static_cast<float>(nn[c] / len) : 0.0f;
    nn[3] = 0.0f;
  }
  // The box is updated even when a bad polygon makes the call return 0.
  Bounds(mesh);
  if (bad >= 0) {
    Error_Fct(hwnd, Level_Warning, movie_text::Bad_Polygon, Who, bad, mesh->poly[bad].nb_vertex, mesh->nb_node);
    return 0;
  }
  return 1;
}

std::size_t Movie_Memory(const Movie_Objs* mesh) {
  if (mesh == nullptr) return 0;
  std::size_t bytes = sizeof(Movie_Objs);
  if (mesh->node && mesh->nb_node > 0) bytes += static_cast<std::size_t>(mesh->nb_node) * sizeof(Movie_Node);
  if (mesh->poly && mesh->nb_poly > 0) bytes += static_cast<std::size_t>(mesh->nb_poly) * sizeof(Movie_Poly);
  if (mesh->name) bytes += std::strlen(mesh->name) + 1;
  return bytes;
}

int Movie_Triangle_Count(const Movie_Objs* mesh) {
  if (mesh == nullptr || mesh->poly == nullptr) return 0;
  int n = 0;
  // Only the vertex count is looked at, not the indices; the comparison adds 1 for a triangle and
  // 0 for other counts.
  for (int i = 0; i < mesh->nb_poly; ++i) n += mesh->poly[i].nb_vertex == 4 ? 2 : (mesh->poly[i].nb_vertex == 3);
  return n;
}

int Movie_To_Array(const Movie_Objs* mesh, float* positions, float* texcoords, float* normals) {
  constexpr const char* Who = "Movie_To_Array";
  if (!Counts_Valid(mesh, Who)) return 0;
  bool tex = (mesh->flags & MOVIE_FLAG_TEXTURE) != 0;
  for (int i = 0; i < mesh->nb_poly; ++i) {
    const Movie_Poly& p = mesh->poly[i];
    // Stops at the first invalid polygon; the corners of the polygons before it have already been
    // written.
    if (!Poly_Valid(p, mesh->nb_node)) {
      Error_Fct(hwnd, Level_Warning, movie_text::Bad_Polygon, Who, i, p.nb_vertex, mesh->nb_node);
      return 0;
    }
    // A quadrilateral is split along the diagonal from corner 0 to corner 2: nodes 5 6 7 8 become
    // 5 6 7 and 5 7 8.
    static constexpr int Corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < (p.nb_vertex == 4 ? 2 : 1); ++t) {
      for (int c : Corners[t]) {
        const Movie_Node& n = mesh->node[p.vertex[c]];
        // Each output pointer advances on its own, and nothing checks the room behind it. Ten
        // quadrilaterals make 20 triangles, so positions and normals need 180 floats each and
        // texcoords 120.
        if (positions) {
          *positions++ = n.pos.x;
          *positions++ = n.pos.y;
          *positions++ = n.pos.z;
        }
        if (texcoords) {
          *texcoords++ = tex ? n.u : 0.0f;
          *texcoords++ = tex ? n.v : 0.0f;
        }
        if (normals) {
          for (int k = 0; k < 3; ++k) *normals++ = n.normal[k];
        }
      }
    }
  }
  return 1;
}
