// Coordinate conversions and voxel access along the 2D tree: each level
// applies its matrix and hands the call to its parent; the root answers.
#include "core/model/tree_2d.h"

namespace {

// The grey read's answer where there is no value.
constexpr float kMissingGrey = 2147483648.0f;

// x, y, z through the matrix as a point; t kept.
void Apply(const Matrix_4x4& m, Vector_4* v) {
  // The matrix works on a temporary point and only x, y and z are copied back, so whatever the
  // product leaves in the fourth component never reaches the caller's vector.
  Point_4D p(SPACE_NONE, *v);
  p *= m;
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
}

}  // namespace

// The call climbs parent by parent through the virtual function, so a derived level can answer on
// the way. A plain node without a parent, or asked with ask_parent 0, gives the point back
// unchanged.
Point_2D Vorlan_2D::Metrics_Get_Res(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_2D point) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::Metrics_Get_Res");
  if (ask_parent != 0 && parent_ != nullptr) return parent_->Metrics_Get_Res(ask_parent, caller, record, point);
  return point;
}

Point_4D Vorlan_2D::Metrics_Get_Org(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_4D point) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::Metrics_Get_Org");
  // Applied before the climb, so matrices take effect from the leaf upwards: with A here and B on
  // the parent, the point goes through A, then B. With ask_parent 0 only A is applied.
  if (matrix_org_ != nullptr) point *= *matrix_org_;
  if (ask_parent != 0 && parent_ != nullptr) return parent_->Metrics_Get_Org(ask_parent, caller, record, point);
  return point;
}

Point_4D Vorlan_2D::Metrics_Get_Frm(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_4D point) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::Metrics_Get_Frm");
  // The recursion comes first because the frame matrix expects the parent's pixel coordinates.
  // Matrices therefore apply from the top down, the reverse of Metrics_Get_Org: the parent's
  // first, then this node's.
  if (ask_parent != 0 && parent_ != nullptr) point = parent_->Metrics_Get_Frm(ask_parent, caller, record, point);
  if (matrix_frm_ != nullptr) point *= *matrix_frm_;
  return point;
}

float Class_Class_GLI_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point) {
  if (VORLAN_CHECK(node, Vorlan_Family::Object_2D, "Class_Class_GLI_Get") == 0 || point == nullptr) {
    return kMissingGrey;
  }
  if (node->Matrix_Org_Get() != nullptr) Apply(*node->Matrix_Org_Get(), point);
  Vorlan_2D* parent = node->Parent_Get_Pt();
  if (parent == nullptr || parent->GLI_Get_Fct == nullptr) return kMissingGrey;
  // The parent's function may convert its argument in place too. Giving it a copy means the
  // caller's point ends up moved by this node's origin matrix only, not by those of the levels
  // above.
  Vector_4 copy = *point;
  return parent->GLI_Get_Fct(parent, record, &copy);
}

std::uint8_t Class_Class_TAG_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point) {
  if (VORLAN_CHECK(node, Vorlan_Family::Object_2D, "Class_Class_TAG_Get") == 0 || point == nullptr) return 0;
  if (node->Matrix_Org_Get() != nullptr) Apply(*node->Matrix_Org_Get(), point);
  Vorlan_2D* parent = node->Parent_Get_Pt();
  if (parent == nullptr || parent->TAG_Get_Fct == nullptr) return 0;
  Vector_4 copy = *point;
  return parent->TAG_Get_Fct(parent, record, &copy);
}

int Class_Class_TAG_Set(Vorlan_2D* node, Kest_Image* record, Vector_4* point, std::uint8_t label) {
  if (VORLAN_CHECK(node, Vorlan_Family::Object_2D, "Class_Class_TAG_Set") == 0 || point == nullptr) return 0;
  if (node->Matrix_Org_Get() != nullptr) Apply(*node->Matrix_Org_Get(), point);
  Vorlan_2D* parent = node->Parent_Get_Pt();
  // An answer of 0 at this point still leaves the caller's point converted, since the origin
  // matrix has already been applied.
  if (parent == nullptr || parent->TAG_Set_Fct == nullptr) return 0;
  Vector_4 copy = *point;
  return parent->TAG_Set_Fct(parent, record, &copy, label);
}
