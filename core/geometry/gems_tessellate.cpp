// Ear-cutting tessellation of a simple 2D polygon. Reflex corners are cut
// away first, by diagonals that cross no edge and run inside; the convex rest
// is then trimmed one ear at a time.
#include <cstdlib>
#include <cstring>

#include "core/geometry/gems.h"
#include "core/geometry/geometry_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr double kConvexTurn = 5e-7;
constexpr float kRayLength = 100000.0f;

class Tessellator {
 public:
  Tessellator(Point_2D* work, int count, Point_2D** a, Point_2D** b, Point_2D** c)
      : p_(work), n_(count), count_(count), a_(a), b_(b), c_(c) {}

  int Run();

 private:
  const Point_2D& P(int k) const { return p_[Wrap(k)]; }
  int Wrap(int k) const { return ((k % n_) + n_) % n_; }
  double Turn(int k) const {
    const Point_2D &q = P(k - 1), &r = P(k), &s = P(k + 1);
    return double(r.x - q.x) * double(s.y - r.y) - double(r.y - q.y) * double(s.x - r.x);
  }
  bool Crosses_Edges(const Point_2D& u, const Point_2D& v, int* crossings) const;
  bool Diagonal_Ok(int i, int j) const;
  void Remove(int k);
  bool Append(const Point_2D& c, const Point_2D& b, const Point_2D& a);
  bool Grow(Point_2D** list, const char* var);
  int Reflex_Count() const;

  Point_2D* p_;
  int n_;
  const int count_;
  Point_2D** a_;
  Point_2D** b_;
  Point_2D** c_;
  int t_ = 0;
};

// Counts the edges of the working list that the segment uv crosses.
bool Tessellator::Crosses_Edges(const Point_2D& u, const Point_2D& v, int* crossings) const {
  int hits = 0;
  for (int m = 0; m < n_; ++m) {
    if (GEMS_2D_Intertsect_Segment_Segment(&u, &v, &P(m), &P(m + 1), nullptr) != 0.0f) ++hits;
  }
  *crossings = hits;
  return hits != 0;
}

bool Tessellator::Diagonal_Ok(int i, int j) const {
  const Point_2D& u = P(i);
  const Point_2D& v = P(j);
  int crossings = 0;
  if (Crosses_Edges(u, v, &crossings)) return false;
  const Point_2D mid(p_[0].tag, (u.x + v.x) * 0.5f, (u.y + v.y) * 0.5f);
  const Point_2D far(p_[0].tag, mid.x, mid.y + kRayLength);
  Crosses_Edges(mid, far, &crossings);
  return (crossings & 1) != 0;
}

void Tessellator::Remove(int k) {
  const int at = Wrap(k);
  std::memmove(p_ + at, p_ + at + 1, sizeof(Point_2D) * std::size_t(n_ - at - 1));
  --n_;
}

bool Tessellator::Grow(Point_2D** list, const char* var) {
  void* grown = std::realloc(*list, sizeof(Point_2D) * std::size_t(t_ + 1));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC(var, t_ + 1, 12);
    std::free(*list);
    *list = nullptr;
    return false;
  }
  *list = static_cast<Point_2D*>(grown);
  return true;
}

bool Tessellator::Append(const Point_2D& c, const Point_2D& b, const Point_2D& a) {
  // Copies first: the corners live in the working list, which stays put.
  const Point_2D cc = c, bb = b, aa = a;
  if (!Grow(a_, "*list_a") || !Grow(b_, "*list_b") || !Grow(c_, "*list_c")) return false;
  (*a_)[t_] = aa;
  (*b_)[t_] = bb;
  (*c_)[t_] = cc;
  ++t_;
  return true;
}

int Tessellator::Reflex_Count() const {
  int reflex = 0;
  for (int k = 0; k < n_; ++k) {
    if (Turn(k) < 0.0) ++reflex;
  }
  return reflex;
}

int Tessellator::Run() {
  // Phase 1: cut the reflex corners away. The working list never drops
  // below a triangle, so the index arithmetic stays defined.
  int pass = 0;
  bool reflex_left = Reflex_Count() > 0;
  while (reflex_left && pass < count_) {
    ++pass;
    for (int k = 0; k < n_ && n_ > 3;) {
      if (Turn(k) < 0.0 && Diagonal_Ok(k, k + 2)) {
        if (!Append(P(k), P(k + 1), P(k + 2))) return 0;
        Remove(k + 1);
      } else {
        ++k;
      }
    }
    for (int m = 0; m < n_ && n_ > 3;) {
      if (Turn(m) < 0.0 && Diagonal_Ok(m, m - 2)) {
        if (!Append(P(m), P(m - 2), P(m - 1))) return 0;
        Remove(m - 1);
      } else {
        ++m;
      }
    }
    reflex_left = n_ > 3 && Reflex_Count() > 0;
  }
  if (reflex_left) {
    Error_Fct(hwnd, Level_Trace, geometry_texts::Warning_In_Work_2D_geom_polygon_Unable_To, pass);
  }

  // Phase 2: trim convex ears; a vertex moved into a cut position waits for
  // the next pass.
  pass = 0;
  while (n_ > 3 && pass < count_) {
    ++pass;
    for (int i = 0; i < n_ && n_ > 2; ++i) {
      if (Turn(i) > kConvexTurn) {
        if (!Append(P(i - 1), P(i), P(i + 1))) return 0;
        Remove(i);
      }
    }
  }
  if (n_ > 3) Error_Fct(hwnd, Level_Trace, geometry_texts::Warning_Unable_To_Tessellate_Polygon_Step, pass);

  if (n_ == 3) {
    const bool ccw = Turn(1) > 0.0;
    if (!Append(ccw ? p_[0] : p_[2], p_[1], ccw ? p_[2] : p_[0])) return 0;
  }
  return t_;
}

}  // namespace

int GEMS_2D_Tessellate(int count, const Point_2D* points, Point_2D** list_a, Point_2D** list_b, Point_2D** list_c) {
  if (count < 3 || points == nullptr || list_a == nullptr || list_b == nullptr || list_c == nullptr) return 0;
  auto* sommet = static_cast<Point_2D*>(std::malloc(sizeof(Point_2D) * std::size_t(count)));
  if (sommet == nullptr) {
    MEMORY_ERROR_MALLOC("sommet", count, 12);
    return 0;
  }
  std::memcpy(sommet, points, sizeof(Point_2D) * std::size_t(count));
  Tessellator work(sommet, count, list_a, list_b, list_c);
  const int triangles = work.Run();
  std::free(sommet);
  return triangles;
}
