// Frame conversions among frame pixels, patient coordinates and a window's
// drawing plane, and the position along the slice normal.
#include <cmath>

#include "core/model/frame_2d.h"
#include "core/model/root_2d.h"
#include "imgconv/core/kest_image.h"

namespace {

// The corner points of a 4D box: (min x, min y), (max x, min y), (min x,
// max y), (max x, max y), once with (min z, min t) and once with (max z,
// max t).
template <class Convert>
Region_4D Convert_Corners(const Region_4D& r, std::uint8_t from, std::uint8_t to, Convert convert) {
  Region_4D out(to);
  const float zt[2][2] = {{r.z_min, r.t_min}, {r.z_max, r.t_max}};
  const float xy[4][2] = {{r.x_min, r.y_min}, {r.x_max, r.y_min}, {r.x_min, r.y_max}, {r.x_max, r.y_max}};
  for (const auto& depth : zt) {
    for (const auto& corner : xy) out.Add(convert(Point_4D(from, corner[0], corner[1], depth[0], depth[1])));
  }
  return out;
}

// A zoom or aspect of 0 would send points to infinity on the way back.
float Non_Zero(float v) { return v != 0.0f && std::isfinite(v) ? v : 1.0f; }

}  // namespace

Point_4D Vorlan_2D_Frame::Frm_2_Org(const Point_4D& p) { return Metrics_Get_Org(1, this, &Image, p); }

Point_4D Vorlan_2D_Frame::Frm_2_Org(float x, float y, float z, float t) {
  return Frm_2_Org(Point_4D(SPACE_FRAME, x, y, float(Pos_Z) + z, t));
}

Point_4D Vorlan_2D_Frame::Frm_2_Org(const Point_2D& p) {
  return Frm_2_Org(Point_4D(SPACE_FRAME, p.x, p.y, float(Pos_Z), float(Pos_T)));
}

Region_4D Vorlan_2D_Frame::Frm_2_Org(const Region_4D& r) {
  return Convert_Corners(r, SPACE_FRAME, SPACE_PATIENT, [this](const Point_4D& p) { return Frm_2_Org(p); });
}

Point_4D Vorlan_2D_Frame::Org_2_Frm(const Point_4D& p) { return Metrics_Get_Frm(1, this, &Image, p); }

Point_4D Vorlan_2D_Frame::Org_2_Frm(float x, float y, float z, float t) {
  return Org_2_Frm(Point_4D(SPACE_PATIENT, x, y, z, t));
}

Point_4D Vorlan_2D_Frame::Org_2_Frm(const Point_3D& p) { return Org_2_Frm(Point_4D(SPACE_PATIENT, p.x, p.y, p.z, 0.0f)); }

Region_4D Vorlan_2D_Frame::Org_2_Frm(const Region_4D& r) {
  return Convert_Corners(r, SPACE_PATIENT, SPACE_FRAME, [this](const Point_4D& p) { return Org_2_Frm(p); });
}

float Vorlan_2D_Frame::Zoom_Get(const Vorlan_Window* window) const {
  const int slot = Window_Slot(window);
  int mode = WINDOW_MODE_ONE;
  if (const Window_Record* record = Window_Record_Of(window)) mode = record->Class_A_Get();
  // A window in 3D mode has no entry of its own: the one-child entry serves.
  if (mode != WINDOW_MODE_ALL && mode != WINDOW_MODE_ONE) mode = WINDOW_MODE_ONE;
  return Zoom[slot][mode];
}

Point_2D Vorlan_2D_Frame::Frm_2_Inf(const Vorlan_Window* window, const Point_2D& p) {
  const float z = Zoom_Get(window);
  const Region_2D r = Inside_Get(window);
  return Point_2D(SPACE_PLANE, z * p.x + r.x_min, z * Aspect * p.y + r.y_min);
}

Region_2D Vorlan_2D_Frame::Frm_2_Inf(const Vorlan_Window* window, const Region_2D& r) {
  const Point_2D a = Frm_2_Inf(window, r.Get_Min()), b = Frm_2_Inf(window, r.Get_Max());
  return Region_2D(SPACE_PLANE, a.x, a.y, b.x, b.y);
}

Point_2D Vorlan_2D_Frame::Inf_2_Frm(const Vorlan_Window* window, const Point_2D& p) {
  const float z = Non_Zero(Zoom_Get(window));
  const Region_2D r = Inside_Get(window);
  return Point_2D(SPACE_FRAME, (p.x - r.x_min) / z, (p.y - r.y_min) / Non_Zero(z * Aspect));
}

Region_2D Vorlan_2D_Frame::Inf_2_Frm(const Vorlan_Window* window, const Region_2D& r) {
  const Point_2D a = Inf_2_Frm(window, r.Get_Min()), b = Inf_2_Frm(window, r.Get_Max());
  return Region_2D(SPACE_FRAME, a.x, a.y, b.x, b.y);
}

float Vorlan_2D_Frame::Get_Pos_D(const Point_4D* p) {
  if (p == nullptr) return 0.0f;
  if (Image != nullptr && (Record_Geometry_Kind(Image) & GEOMETRY_CURVED) != 0) return float(Num_Z);
  const Vector_4 n = Image != nullptr ? Image->g1.normal : Orient_D;
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax > ay && ax > az) return p->x / n.x;
  if (ay > ax && ay > az) return p->y / n.y;
  if (az > 1.8189894e-12f) return p->z / n.z;  // 2^-39
  return 0.0f;
}

int Vorlan_2D_Frame::Metrics_Check(const Point_4D* p) {
  if (p == nullptr) return 0;
  const Point_4D q = Org_2_Frm(Frm_2_Org(*p));
  return std::fabs(q.x - p->x) <= 0.1f && std::fabs(q.y - p->y) <= 0.1f && std::fabs(q.z - p->z) <= 0.1f ? 1 : 0;
}
