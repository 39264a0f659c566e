// Points and axis-aligned boxes of every coordinate, box and update
// rectangle of the system: Point_2D, Point_3D, Point_4D (x, y, z, t) and
// Region_2D, Region_3D, Region_4D.
//
// Plain values: no magic, no virtual operations, no heap, bitwise copy; every
// member may be called from any thread on values the caller owns. Each
// carries a one-byte coordinate-space tag (SPACE_*) that the types never
// interpret: comparisons ignore it; in-place arithmetic, Add, Border, Clear,
// Clip, Cull, matrix products and every Set without a tag keep the left
// operand's tag; conversions, copies and corner getters copy it; a region
// built from two points takes the first point's tag.
//
// The empty region has its minimum at +100000 and its maximum at -100000 on
// every axis, so union and growth need no test for emptiness.
#pragma once

#include <cstdint>
#include <type_traits>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

// Coordinate-space tags.
inline constexpr std::uint8_t SPACE_NONE = 0;
inline constexpr std::uint8_t SPACE_PATIENT = 2;  // patient coordinates, t in seconds
inline constexpr std::uint8_t SPACE_FRAME = 6;    // frame pixels
inline constexpr std::uint8_t SPACE_PLANE = 7;    // a window's information plane, y down
inline constexpr std::uint8_t SPACE_WINDOW = 8;   // window client pixels, y up

// Bounds of the empty region.
inline constexpr float REGION_EMPTY_MIN = 100000.0f;
inline constexpr float REGION_EMPTY_MAX = -100000.0f;

class Point_3D;
class Point_4D;

class Point_2D {
 public:
  std::uint8_t tag = SPACE_NONE;
  float x = 0.0f, y = 0.0f;

  Point_2D() = default;
  explicit Point_2D(std::uint8_t t) : tag(t) {}
  Point_2D(std::uint8_t t, int px, int py) : tag(t), x(float(px)), y(float(py)) {}
  Point_2D(std::uint8_t t, float px, float py) : tag(t), x(px), y(py) {}
  explicit Point_2D(const Point_3D& p);
  explicit Point_2D(const Point_4D& p);

  Point_2D& operator=(const Point_3D& p);
  Point_2D& operator=(const Point_4D& p);
  Point_2D& operator=(float v) { x = y = v; return *this; }

  void Set(std::uint8_t t) { tag = t; }
  void Set(std::uint8_t t, int px, int py) { tag = t; Set(px, py); }
  void Set(std::uint8_t t, float px, float py) { tag = t; Set(px, py); }
  void Set(int px, int py) { x = float(px); y = float(py); }
  void Set(float px, float py) { x = px; y = py; }
  void Set(const Point_2D& p) { x = p.x; y = p.y; }

  // 1 when both coordinates differ by less than 0.00001; the tag is ignored.
  bool operator==(const Point_2D& p) const;
  bool operator!=(const Point_2D& p) const { return !(*this == p); }
  // 1 y; any other index x.
  float& operator[](int i) { return i == 1 ? y : x; }

  Point_2D& operator*=(float v) { x *= v; y *= v; return *this; }
  Point_2D& operator/=(float v) { x /= v; y /= v; return *this; }
  Point_2D& operator+=(float v) { x += v; y += v; return *this; }
  Point_2D& operator-=(float v) { x -= v; y -= v; return *this; }
  Point_2D& operator+=(const Point_2D& p) { x += p.x; y += p.y; return *this; }
  Point_2D& operator-=(const Point_2D& p) { x -= p.x; y -= p.y; return *this; }
};

class Point_3D {
 public:
  std::uint8_t tag = SPACE_NONE;
  float x = 0.0f, y = 0.0f, z = 0.0f;

  Point_3D() = default;
  explicit Point_3D(std::uint8_t t) : tag(t) {}
  Point_3D(std::uint8_t t, int px, int py, int pz) : tag(t), x(float(px)), y(float(py)), z(float(pz)) {}
  Point_3D(std::uint8_t t, float px, float py, float pz) : tag(t), x(px), y(py), z(pz) {}
  Point_3D(std::uint8_t t, const Vector_4& v) : tag(t), x(v.x), y(v.y), z(v.z) {}
  explicit Point_3D(const Point_4D& p);

  Point_3D& operator=(const Point_4D& p);
  Point_3D& operator=(float v) { x = y = z = v; return *this; }
  // First three components; tag SPACE_PATIENT.
  Point_3D& operator=(const Vector_4& v) { tag = SPACE_PATIENT; x = v.x; y = v.y; z = v.z; return *this; }

  void Set(std::uint8_t t) { tag = t; }
  void Set(std::uint8_t t, int px, int py, int pz) { tag = t; Set(px, py, pz); }
  void Set(std::uint8_t t, float px, float py, float pz) { tag = t; Set(px, py, pz); }
  void Set(int px, int py, int pz) { x = float(px); y = float(py); z = float(pz); }
  void Set(float px, float py, float pz) { x = px; y = py; z = pz; }
  void Set(const Point_3D& p) { x = p.x; y = p.y; z = p.z; }
  void Set(const Vector_4& v) { x = v.x; y = v.y; z = v.z; }

  bool operator==(const Point_3D& p) const;
  bool operator!=(const Point_3D& p) const { return !(*this == p); }
  // 1 y, 2 z; any other index x.
  float& operator[](int i) { return i == 1 ? y : (i == 2 ? z : x); }

  Point_3D& operator*=(float v) { x *= v; y *= v; z *= v; return *this; }
  Point_3D& operator/=(float v) { x /= v; y /= v; z /= v; return *this; }
  Point_3D& operator+=(float v) { x += v; y += v; z += v; return *this; }
  Point_3D& operator-=(float v) { x -= v; y -= v; z -= v; return *this; }
  Point_3D& operator+=(const Point_3D& p) { x += p.x; y += p.y; z += p.z; return *this; }
  Point_3D& operator-=(const Point_3D& p) { x -= p.x; y -= p.y; z -= p.z; return *this; }
  Point_3D& operator+=(const Vector_4& v) { x += v.x; y += v.y; z += v.z; return *this; }
  Point_3D& operator-=(const Vector_4& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }

  // The point (x, y, z, 1) times the matrix (row vector, double precision),
  // divided by the resulting w unless it is exactly 1 (or 0: left undivided).
  Point_3D& operator*=(const Matrix_4x4& m);
  [[nodiscard]] Point_3D Transform(const Matrix_4x4& m) const;
  float Norm() const;
  float Dist(const Point_3D& p) const;
  // A copy scaled to unit length; the point itself when its norm is 0.
  [[nodiscard]] Point_3D Normalise() const;
};

class Point_4D {
 public:
  std::uint8_t tag = SPACE_NONE;
  float x = 0.0f, y = 0.0f, z = 0.0f, t = 0.0f;

  Point_4D() = default;
  explicit Point_4D(std::uint8_t g) : tag(g) {}
  Point_4D(std::uint8_t g, int px, int py, int pz, int pt)
      : tag(g), x(float(px)), y(float(py)), z(float(pz)), t(float(pt)) {}
  Point_4D(std::uint8_t g, float px, float py, float pz, float pt) : tag(g), x(px), y(py), z(pz), t(pt) {}
  Point_4D(std::uint8_t g, const Vector_4& v) : tag(g), x(v.x), y(v.y), z(v.z), t(v.w) {}

  Point_4D& operator=(float v) { x = y = z = t = v; return *this; }
  // All four components; tag SPACE_PATIENT.
  Point_4D& operator=(const Vector_4& v) { tag = SPACE_PATIENT; Set(v); return *this; }

  void Set(std::uint8_t g) { tag = g; }
  void Set(std::uint8_t g, int px, int py, int pz, int pt) { tag = g; Set(px, py, pz, pt); }
  void Set(std::uint8_t g, float px, float py, float pz, float pt) { tag = g; Set(px, py, pz, pt); }
  void Set(int px, int py, int pz, int pt) { x = float(px); y = float(py); z = float(pz); t = float(pt); }
  void Set(float px, float py, float pz, float pt) { x = px; y = py; z = pz; t = pt; }
  void Set(const Point_4D& p) { x = p.x; y = p.y; z = p.z; t = p.t; }
  void Set(const Vector_4& v) { x = v.x; y = v.y; z = v.z; t = v.w; }
  void Set(const Point_3D& p, float pt) { x = p.x; y = p.y; z = p.z; t = pt; }

  bool operator==(const Point_4D& p) const;
  bool operator!=(const Point_4D& p) const { return !(*this == p); }

  Point_4D& operator*=(float v) { x *= v; y *= v; z *= v; t *= v; return *this; }
  Point_4D& operator/=(float v) { x /= v; y /= v; z /= v; t /= v; return *this; }
  Point_4D& operator+=(float v) { x += v; y += v; z += v; t += v; return *this; }
  Point_4D& operator-=(float v) { x -= v; y -= v; z -= v; t -= v; return *this; }
  Point_4D& operator+=(const Point_4D& p) { x += p.x; y += p.y; z += p.z; t += p.t; return *this; }
  Point_4D& operator-=(const Point_4D& p) { x -= p.x; y -= p.y; z -= p.z; t -= p.t; return *this; }
  Point_4D& operator+=(const Point_3D& p) { x += p.x; y += p.y; z += p.z; return *this; }
  Point_4D& operator-=(const Point_3D& p) { x -= p.x; y -= p.y; z -= p.z; return *this; }
  Point_4D& operator+=(const Vector_4& v) { x += v.x; y += v.y; z += v.z; t += v.w; return *this; }
  Point_4D& operator-=(const Vector_4& v) { x -= v.x; y -= v.y; z -= v.z; t -= v.w; return *this; }

  // x, y, z as Point_3D's product; t kept.
  Point_4D& operator*=(const Matrix_4x4& m);
  [[nodiscard]] Point_4D Transform(const Matrix_4x4& m) const;
  // Over x, y, z only: t never counts.
  float Norm() const;
  float Dist(const Point_4D& p) const;
  [[nodiscard]] Point_4D Normalise() const;
};

class Region_3D;
class Region_4D;

class Region_2D {
 public:
  std::uint8_t tag = SPACE_NONE;
  float x_min = REGION_EMPTY_MIN, y_min = REGION_EMPTY_MIN;
  float x_max = REGION_EMPTY_MAX, y_max = REGION_EMPTY_MAX;

  Region_2D() = default;
  explicit Region_2D(std::uint8_t t) : tag(t) {}
  // Each axis ordered first (ints compared as ints).
  Region_2D(std::uint8_t t, int x1, int y1, int x2, int y2) : tag(t) { Set(x1, y1, x2, y2); }
  Region_2D(std::uint8_t t, float x1, float y1, float x2, float y2) : tag(t) { Set(x1, y1, x2, y2); }
  Region_2D(const Point_2D& a, const Point_2D& b) : tag(a.tag) { Set(a, b); }
  explicit Region_2D(const Region_3D& r);
  explicit Region_2D(const Region_4D& r);

  Region_2D& operator=(const Region_3D& r);
  Region_2D& operator=(const Region_4D& r);

  void Set(std::uint8_t t) { tag = t; }
  void Set(std::uint8_t t, int x1, int y1, int x2, int y2) { tag = t; Set(x1, y1, x2, y2); }
  void Set(std::uint8_t t, float x1, float y1, float x2, float y2) { tag = t; Set(x1, y1, x2, y2); }
  void Set(int x1, int y1, int x2, int y2);
  void Set(float x1, float y1, float x2, float y2);
  void Set(const Point_2D& a, const Point_2D& b) { Set(a.x, a.y, b.x, b.y); }

  bool operator==(const Region_2D& r) const;
  bool operator!=(const Region_2D& r) const { return !(*this == r); }
  // Corner by corner: 0 x_min, 1 y_min, 2 x_max, 3 y_max; other indexes x_min.
  float& operator[](int i);

  void Add(int px, int py) { Add(float(px), float(py)); }
  void Add(float px, float py);
  void Add(const Point_2D& p) { Add(p.x, p.y); }
  void Add(const Region_2D& r);
  void Add(const Region_2D* r) { if (r != nullptr) Add(*r); }
  // The union, in place on the left operand.
  Region_2D& operator+(const Region_2D& r) { Add(r); return *this; }
  void Border(float b) { x_min -= b; y_min -= b; x_max += b; y_max += b; }
  void Clear() { x_min = y_min = REGION_EMPTY_MIN; x_max = y_max = REGION_EMPTY_MAX; }
  // Clamps the caller's point into the region.
  void Clip(Point_2D& p) const;
  // Intersection in place; 1 when min <= max on every axis.
  int Cull(const Region_2D& r);
  // Half open: min <= coordinate < max.
  int Inside(const Point_2D& p) const;
  int Inside(const Point_2D* p) const { return p != nullptr ? Inside(*p) : 0; }
  // Overlap: this max > the other's min and the other's max >= this min.
  int Inside(const Region_2D& r) const;
  int Inside(const Region_2D* r) const { return r != nullptr ? Inside(*r) : 0; }
  Point_2D Get_Min() const { return Point_2D(tag, x_min, y_min); }
  Point_2D Get_Max() const { return Point_2D(tag, x_max, y_max); }
  // max - min + 1: pixels with both ends included.
  float Get_Dim_X() const { return x_max - x_min + 1.0f; }
  float Get_Dim_Y() const { return y_max - y_min + 1.0f; }
};

class Region_3D {
 public:
  std::uint8_t tag = SPACE_NONE;
  float x_min = REGION_EMPTY_MIN, y_min = REGION_EMPTY_MIN, z_min = REGION_EMPTY_MIN;
  float x_max = REGION_EMPTY_MAX, y_max = REGION_EMPTY_MAX, z_max = REGION_EMPTY_MAX;

  Region_3D() = default;
  explicit Region_3D(std::uint8_t t) : tag(t) {}
  Region_3D(std::uint8_t t, int x1, int y1, int z1, int x2, int y2, int z2) : tag(t) { Set(x1, y1, z1, x2, y2, z2); }
  Region_3D(std::uint8_t t, float x1, float y1, float z1, float x2, float y2, float z2) : tag(t) {
    Set(x1, y1, z1, x2, y2, z2);
  }
  Region_3D(const Point_3D& a, const Point_3D& b) : tag(a.tag) { Set(a, b); }
  explicit Region_3D(const Region_4D& r);

  Region_3D& operator=(const Region_4D& r);

  void Set(std::uint8_t t) { tag = t; }
  void Set(std::uint8_t t, int x1, int y1, int z1, int x2, int y2, int z2) { tag = t; Set(x1, y1, z1, x2, y2, z2); }
  void Set(std::uint8_t t, float x1, float y1, float z1, float x2, float y2, float z2) {
    tag = t;
    Set(x1, y1, z1, x2, y2, z2);
  }
  void Set(int x1, int y1, int z1, int x2, int y2, int z2);
  void Set(float x1, float y1, float z1, float x2, float y2, float z2);
  void Set(const Point_3D& a, const Point_3D& b) { Set(a.x, a.y, a.z, b.x, b.y, b.z); }

  bool operator==(const Region_3D& r) const;
  bool operator!=(const Region_3D& r) const { return !(*this == r); }
  // Axis by axis: 0 x_min, 1 x_max, 2 y_min, 3 y_max, 4 z_min, 5 z_max; other
  // indexes x_min.
  float& operator[](int i);

  void Add(int px, int py, int pz) { Add(float(px), float(py), float(pz)); }
  void Add(float px, float py, float pz);
  void Add(const Point_3D& p) { Add(p.x, p.y, p.z); }
  void Add(const Point_4D& p);
  void Add(const Vector_4& v) { Add(v.x, v.y, v.z); }
  void Add(const Region_3D& r);
  void Add(const Region_3D* r) { if (r != nullptr) Add(*r); }
  Region_3D& operator+(const Region_3D& r) { Add(r); return *this; }
  void Border(float b) { x_min -= b; y_min -= b; z_min -= b; x_max += b; y_max += b; z_max += b; }
  void Clear() { x_min = y_min = z_min = REGION_EMPTY_MIN; x_max = y_max = z_max = REGION_EMPTY_MAX; }
  void Clip(Point_3D& p) const;
  void Clip(Point_4D& p) const;  // x, y, z; t untouched
  int Cull(const Region_3D& r);
  int Inside(const Point_3D& p) const;
  int Inside(const Point_3D* p) const { return p != nullptr ? Inside(*p) : 0; }
  int Inside(const Region_3D& r) const;
  int Inside(const Region_3D* r) const { return r != nullptr ? Inside(*r) : 0; }
  Point_3D Get_Min() const { return Point_3D(tag, x_min, y_min, z_min); }
  Point_3D Get_Max() const { return Point_3D(tag, x_max, y_max, z_max); }
  float Get_Dim_X() const { return x_max - x_min + 1.0f; }
  float Get_Dim_Y() const { return y_max - y_min + 1.0f; }
  float Get_Dim_Z() const { return z_max - z_min + 1.0f; }
  // The box of the eight transformed corners.
  Region_3D& operator*=(const Matrix_4x4& m);
};

class Region_4D {
 public:
  std::uint8_t tag = SPACE_NONE;
  float x_min = REGION_EMPTY_MIN, y_min = REGION_EMPTY_MIN, z_min = REGION_EMPTY_MIN, t_min = REGION_EMPTY_MIN;
  float x_max = REGION_EMPTY_MAX, y_max = REGION_EMPTY_MAX, z_max = REGION_EMPTY_MAX, t_max = REGION_EMPTY_MAX;

  Region_4D() = default;
  explicit Region_4D(std::uint8_t g) : tag(g) {}
  Region_4D(std::uint8_t g, int x1, int y1, int z1, int t1, int x2, int y2, int z2, int t2) : tag(g) {
    Set(x1, y1, z1, t1, x2, y2, z2, t2);
  }
  Region_4D(std::uint8_t g, float x1, float y1, float z1, float t1, float x2, float y2, float z2, float t2)
      : tag(g) {
    Set(x1, y1, z1, t1, x2, y2, z2, t2);
  }
  Region_4D(const Point_4D& a, const Point_4D& b) : tag(a.tag) { Set(a, b); }

  void Set(std::uint8_t g) { tag = g; }
  void Set(std::uint8_t g, int x1, int y1, int z1, int t1, int x2, int y2, int z2, int t2) {
    tag = g;
    Set(x1, y1, z1, t1, x2, y2, z2, t2);
  }
  void Set(std::uint8_t g, float x1, float y1, float z1, float t1, float x2, float y2, float z2, float t2) {
    tag = g;
    Set(x1, y1, z1, t1, x2, y2, z2, t2);
  }
  void Set(int x1, int y1, int z1, int t1, int x2, int y2, int z2, int t2);
  void Set(float x1, float y1, float z1, float t1, float x2, float y2, float z2, float t2);
  void Set(const Point_4D& a, const Point_4D& b) { Set(a.x, a.y, a.z, a.t, b.x, b.y, b.z, b.t); }

  bool operator==(const Region_4D& r) const;
  bool operator!=(const Region_4D& r) const { return !(*this == r); }

  void Add(int px, int py, int pz, int pt) { Add(float(px), float(py), float(pz), float(pt)); }
  void Add(float px, float py, float pz, float pt);
  void Add(const Point_3D& p);  // x, y, z bounds only
  void Add(const Point_4D& p) { Add(p.x, p.y, p.z, p.t); }
  void Add(const Vector_4& v) { Add(v.x, v.y, v.z, v.w); }
  void Add(const Region_4D& r);
  void Add(const Region_4D* r) { if (r != nullptr) Add(*r); }
  Region_4D& operator+(const Region_4D& r) { Add(r); return *this; }
  void Border(float b) {
    x_min -= b; y_min -= b; z_min -= b; t_min -= b;
    x_max += b; y_max += b; z_max += b; t_max += b;
  }
  void Clear() {
    x_min = y_min = z_min = t_min = REGION_EMPTY_MIN;
    x_max = y_max = z_max = t_max = REGION_EMPTY_MAX;
  }
  void Clip(Point_4D& p) const;
  int Cull(const Region_4D& r);
  int Inside(const Point_4D& p) const;
  int Inside(const Point_4D* p) const { return p != nullptr ? Inside(*p) : 0; }
  int Inside(const Region_4D& r) const;
  int Inside(const Region_4D* r) const { return r != nullptr ? Inside(*r) : 0; }
  Point_4D Get_Min() const { return Point_4D(tag, x_min, y_min, z_min, t_min); }
  Point_4D Get_Max() const { return Point_4D(tag, x_max, y_max, z_max, t_max); }
  // x, y, z as Region_3D; t bounds kept.
  Region_4D& operator*=(const Matrix_4x4& m);
};

static_assert(std::is_trivially_copyable_v<Point_2D> && std::is_trivially_copyable_v<Point_3D> &&
                  std::is_trivially_copyable_v<Point_4D> && std::is_trivially_copyable_v<Region_2D> &&
                  std::is_trivially_copyable_v<Region_3D> && std::is_trivially_copyable_v<Region_4D>,
              "the value types are copied bitwise");
