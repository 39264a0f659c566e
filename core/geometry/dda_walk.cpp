// Walking a pick line through the DDA grid of a geometry.
//
// Parameters along the line are kept as doubles measured from the entry
// point: a pick line runs from the near to the far plane, so one cell may be
// far shorter than a ten-thousandth of the line, and a fixed-point parameter
// of that unit could neither order the cell crossings nor tell where to stop.
#include <atomic>
#include <cmath>
#include <limits>

#include "core/geometry/dda_grid.h"
#include "core/geometry/gems.h"
#include "core/geometry/geom_3d.h"
#include "support/meshlib/movie_objs.h"

namespace {

constexpr double kTiny = 1.8189894035458565e-12;  // 2^-39
constexpr double kFar = 549755813888.0;           // 2^39
constexpr float kBestLimit = 1e9f;
constexpr double kNever = std::numeric_limits<double>::infinity();
// A cell crossing this close beyond the best hit is still walked: hits are
// single precision.
constexpr double kStopSlack = 1e-6;

std::atomic<std::uint32_t> g_ray_id{0};

std::uint32_t Next_Ray_Id() {
  std::uint32_t id = g_ray_id.fetch_add(1) + 1;
  if (id == 0) id = g_ray_id.fetch_add(1) + 1;  // 0 is what fresh polygons carry
  return id;
}

struct Ray {
  std::uint32_t id = 0;
  Point_3D origin;
  Point_3D dir;
  double entry = 0.0;  // parameter of the entry point
  int cell[3] = {};
  int step[3] = {};
  double increment[3] = {};
  double next[3] = {};
  double end[3] = {};
};

float Coord(const Point_3D& p, int a) { return a == 0 ? p.x : (a == 1 ? p.y : p.z); }

bool Grid_Walkable(const DDDAs* g) {
  for (int a = 0; a < 3; ++a) {
    if (!(g->Size[a] > 0.0) || !std::isfinite(g->Inverse[a]) || g->Inverse[a] <= 0.0) return false;
  }
  return true;
}

float Intersect_Polygon(const Movie_Objs* mesh, const Ray& ray, int index, Point_3D* out) {
  Movie_Poly* p = &mesh->poly[index];
  if (p->pick_id == ray.id) {
    if (p->pick_result > 0.0f && out != nullptr) {
      out->Set(SPACE_PATIENT, p->pick_point[0], p->pick_point[1], p->pick_point[2]);
    }
    return p->pick_result;
  }
  Point_3D hit;
  const float t = GEMS_3D_Intersect_Ray_Polygon(mesh, &ray.origin, &ray.dir, p, &hit);
  p->pick_id = ray.id;
  p->pick_result = t;
  p->pick_point[0] = hit.x;
  p->pick_point[1] = hit.y;
  p->pick_point[2] = hit.z;
  if (out != nullptr) *out = hit;
  return t;
}

// The nearest hit of the listed polygons at 0 < t <= 1e9, or GEMS_NO_HIT.
float Intersect_List(const Movie_Objs* mesh, const Ray& ray, int count, const int* list, int* index, Point_3D* out) {
  if (count <= 0 || list == nullptr) return GEMS_NO_HIT;
  float best = float(kFar);
  for (int i = 0; i < count; ++i) {
    const int k = list[i];
    if (k < 0 || k >= mesh->nb_poly) continue;
    Point_3D hit;
    const float t = Intersect_Polygon(mesh, ray, k, &hit);
    if (t > 0.0f && t < best) {
      best = t;
      if (index != nullptr) *index = k;
      if (out != nullptr) *out = hit;
    }
  }
  return best <= kBestLimit ? best : GEMS_NO_HIT;
}

enum Start { START_MISS, START_WALK, START_UNSOUND };

// Where the line enters the grid: START_MISS when it misses it or the grid
// lies behind the origin; START_UNSOUND when the numbers are not finite.
Start Ray_Start(const DDDAs* g, Ray* ray) {
  const Point_3D& o = ray->origin;
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    const float v = Coord(o, a);
    if (!(v >= Coord(g->Min, a) && v < Coord(g->Max, a))) inside = false;
  }
  Point_3D e = o;
  ray->entry = 0.0;
  if (!inside) {
    const double margin = g->Size[2] / 32.0;
    double t = -kFar;
    for (int a = 0; a < 3; ++a) {
      const double d = Coord(ray->dir, a), v = Coord(o, a);
      double ta;
      if (d > kTiny) {
        ta = (Coord(g->Min, a) - v + margin) / d;
      } else if (d < -kTiny) {
        ta = (Coord(g->Max, a) - v - margin) / d;
      } else {
        if (v < Coord(g->Min, a) || v > Coord(g->Max, a)) return START_MISS;
        ta = -kFar;
      }
      if (ta > t) t = ta;
    }
    if (!std::isfinite(t)) return START_UNSOUND;
    if (t < kTiny) return START_MISS;
    e.Set(float(o.x + t * ray->dir.x), float(o.y + t * ray->dir.y), float(o.z + t * ray->dir.z));
    for (int a = 0; a < 3; ++a) {
      if (Coord(e, a) < Coord(g->Min, a) || Coord(e, a) > Coord(g->Max, a)) return START_MISS;
    }
    // The entry is counted as a parameter, like the hits it is compared with.
    ray->entry = t;
  }
  for (int a = 0; a < 3; ++a) {
    const double d = Coord(ray->dir, a);
    const double c = (double(Coord(e, a)) - Coord(g->Min, a)) * g->Inverse[a];
    int cell = int(std::floor(c));
    // An entry on a maximum face belongs to the last cell.
    if (cell < 0) cell = 0;
    if (cell > g->N[a] - 1) cell = g->N[a] - 1;
    ray->cell[a] = cell;
    if (d > kTiny) {
      ray->step[a] = 1;
      ray->increment[a] = g->Size[a] / d;
      ray->next[a] = (double(cell) + 1.0 - c) * ray->increment[a];
      ray->end[a] = (double(Coord(g->Max, a)) - Coord(e, a)) / d;
    } else if (d < -kTiny) {
      ray->step[a] = -1;
      ray->increment[a] = -g->Size[a] / d;
      ray->next[a] = (c - double(cell)) * ray->increment[a];
      ray->end[a] = (double(Coord(g->Min, a)) - Coord(e, a)) / d;
    } else {
      ray->step[a] = 0;
      ray->increment[a] = 0.0;
      ray->next[a] = kNever;
      ray->end[a] = kNever;
    }
    if (!std::isfinite(ray->increment[a]) || std::isnan(ray->next[a]) || std::isnan(ray->end[a])) {
      return START_UNSOUND;
    }
  }
  return START_WALK;
}

// Cell after cell until the next crossing lies beyond the best hit or the
// line leaves the grid. GEMS_NO_HIT when nothing was hit.
float Ray_Walk(const Movie_Objs* mesh, const DDDAs* g, Ray* ray, int* index, Point_3D* out) {
  double result = kNever;
  double best = kNever;  // from the entry point
  for (;;) {
    const int x = ray->cell[0], y = ray->cell[1], z = ray->cell[2];
    const int count = g->DDDA_Nb[z][y][x];
    if (count != 0) {
      int k = -1;
      Point_3D hit;
      const float t = Intersect_List(mesh, *ray, count, g->DDDA_Pt[z][y][x], &k, &hit);
      // A later cell can only offer a nearer hit, never replace one.
      if (t > 0.0f && double(t) < result) {
        result = t;
        best = double(t) - ray->entry;
        if (index != nullptr) *index = k;
        if (out != nullptr) *out = hit;
      }
    }
    int axis = 0;
    if (ray->next[1] < ray->next[axis]) axis = 1;
    if (ray->next[2] < ray->next[axis]) axis = 2;
    const double crossing = ray->next[axis];
    if (crossing >= best + kStopSlack * (1.0 + std::fabs(best))) break;
    if (crossing >= ray->end[axis]) break;
    const int moved = ray->cell[axis] + ray->step[axis];
    if (moved < 0 || moved >= g->N[axis]) break;
    ray->cell[axis] = moved;
    ray->next[axis] += ray->increment[axis];
  }
  return result < kNever ? float(result) : GEMS_NO_HIT;
}

}  // namespace

float Arts_3D_Intersect_Line_Geom(const Point_3D* P0, const Point_3D* P1, Vorlan_3D_Geom* geometry, Point_3D* out,
                                  int* polygon) {
  if (geometry == nullptr || geometry->Mesh == nullptr) return 0.0f;
  const Movie_Objs* mesh = geometry->Mesh;
  const DDDAs* g = geometry->Grid;
  if (g == nullptr || mesh->poly == nullptr || !Grid_Walkable(g)) {
    return GEMS_3D_Intersect_Mesh(P0, P1, mesh, out, polygon);
  }
  Ray ray;
  ray.id = Next_Ray_Id();
  ray.origin = *P0;
  ray.dir.Set(P1->tag, P1->x - P0->x, P1->y - P0->y, P1->z - P0->z);

  int h_index = -1;
  Point_3D h_point;
  const float h = Intersect_List(mesh, ray, g->Outside_Nb, g->Outside_Pt, &h_index, &h_point);

  int r_index = -1;
  Point_3D r_point;
  float r = GEMS_NO_HIT;
  Ray walk = ray;
  switch (Ray_Start(g, &walk)) {
    case START_WALK:
      r = Ray_Walk(mesh, g, &walk, &r_index, &r_point);
      break;
    case START_UNSOUND:
      return GEMS_3D_Intersect_Mesh(P0, P1, mesh, out, polygon);
    case START_MISS:
      break;
  }

  float answer;
  if (h > 0.0f && (r <= 0.0f || h < r)) {
    answer = h;
    if (polygon != nullptr) *polygon = h_index;
    if (out != nullptr) *out = h_point;
  } else if (r > 0.0f) {
    answer = r;
    if (polygon != nullptr) *polygon = r_index;
    if (out != nullptr) *out = r_point;
  } else {
    return GEMS_NO_HIT;
  }
  return answer > kBestLimit ? GEMS_NO_HIT : answer;
}
