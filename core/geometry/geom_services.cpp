// Picking, finding by name and burning in the geometry of the 3D tree.
#include "core/geometry/geom_services.h"

#include <cstring>

#include "core/geometry/database_3d.h"
#include "core/geometry/dda_grid.h"
#include "core/geometry/gems.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/geometry_texts.h"
#include "core/geometry/iterators_3d.h"
#include "core/geometry/point_list.h"
#include "core/model/model_attach.h"
#include "core/model/shared_value.h"
#include "support/meshlib/movie_objs.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Finds surfaces of the 3D tree under a window point or by name, makes displaced vertices
// permanent, and cuts links into the 2D tree. The tree walks share one pattern: Iterator_Init
// gives a slot, Iterator_Class_3D steps through the geometries, and Iterator_End must release the
// slot on the way out. Picking turns the point into a line with Geom_Mouse_Line and keeps the
// closest hit. Geometry_Attach registers the link cut with the model at start-up.
constexpr float kBestStart = 1e11f;
constexpr float kBestLimit = 1e9f;
constexpr float kBehind = -100000.0f;

bool Tracing() { return Flag_Trace > 5; }

}  // namespace

int Geom_Mouse_Line(const Vorlan_Window* view, const Point_2D& point, Point_3D* near_point, Point_3D* far_point) {
  const Window_Record* window = Window_Record_Of(view);
  // A zero width or height is refused here because both are divisors below.
  if (window == nullptr || window->Image_W == 0 || window->Image_H == 0) return 0;
  Matrix_4x4 unproject;
  // The 3D pass sets the matrices on the GUI thread while a mode's worker
  // asks for the line: each is read whole.
  if (!(Shared_Copy(&window->Model_View) * Shared_Copy(&window->Projection)).inverse(unproject)) return 0;
  // Maps pixels to the -1 to 1 range of normalised device coordinates: in a window 512 wide, x = 0
  // gives -1, 256 gives 0 and 512 gives 1. Depths -1 and 1 are the near and far planes.
  const float nx = 2.0f * point.x / float(window->Image_W) - 1.0f;
  const float ny = 2.0f * point.y / float(window->Image_H) - 1.0f;
  const Point_3D near_ndc(SPACE_PATIENT, nx, ny, -1.0f), far_ndc(SPACE_PATIENT, nx, ny, 1.0f);
  GEMS_3D_Transform_Point(near_point, &near_ndc, &unproject);
  GEMS_3D_Transform_Point(far_point, &far_ndc, &unproject);
  return 1;
}

Vorlan_3D_Geom* Fct_Geom_Intersect(Vorlan_Window* window, Point_2D point, Point_3D* hit, int* polygon) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Geom_Intersect);
  Point_3D near_pt, far_pt;
  if (Geom_Mouse_Line(window, point, &near_pt, &far_pt) == 0) return nullptr;

  const std::uint16_t slot = Iterator_Init("Fct_Geom_Intersect", nullptr);
  if (slot == 0) return nullptr;
  Vorlan_3D_Geom* answer = nullptr;
  // The start value lies above the acceptance limit, so a walk without a hit ends with best at
  // 1e11 and returns NULL.
  float best = kBestStart;
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, window, FLAG_FILTER_SELECTED)) {
    auto* geometry = static_cast<Vorlan_3D_Geom*>(node);
    if (geometry->Mesh == nullptr || geometry->Class_B_Get() == 0) continue;
    Matrix_4x4 to_object;
    // The line is moved into the object's coordinates instead of moving every vertex; a model
    // matrix without an inverse makes the geometry unpickable.
    if (!geometry->Model_Matrix.inverse(to_object)) continue;
    Point_3D p0, p1;
    GEMS_3D_Transform_Point(&p0, &near_pt, &to_object);
    GEMS_3D_Transform_Point(&p1, &far_pt, &to_object);
    Point_3D where;
    int index = -1;
    const float h = geometry->Grid != nullptr ? Arts_3D_Intersect_Line_Geom(&p0, &p1, geometry, &where, &index)
                                              : GEMS_3D_Intersect_Line_Geom(&p0, &p1, geometry, &where, &index);
    // Values of -100000 or less count as no hit. The comparison with best is strict, so of two
    // equal hits the one met first stays.
    if (h > kBehind && h < best) {
      best = h;
      answer = geometry;
      if (polygon != nullptr) *polygon = index;
      if (hit != nullptr) *hit = where;
    }
  }
  Iterator_End(slot);
  // The outputs are filled during the walk, so callers should read them only when the returned
  // pointer is not NULL.
  return best <= kBestLimit ? answer : nullptr;
}

Vorlan_3D_Geom* Fct_Geom_Match_Name(const char* name) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Geom_Match_Name, name != nullptr ? name : "null");
  if (name == nullptr) return nullptr;
  const std::uint16_t slot = Iterator_Init("Fct_Geom_Match_Name", nullptr);
  if (slot == 0) return nullptr;
  Vorlan_3D_Geom* found = nullptr;
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, Window_Code(WINDOW_CODE_NONE), 0)) {
    if (std::strcmp(node->Name_Get(), name) == 0) {
      found = static_cast<Vorlan_3D_Geom*>(node);
      // Leaves by break, not return, so that the slot is still released below.
      break;
    }
  }
  Iterator_End(slot);
  return found;
}

int Fct_Geom_BurnIn(const char* pattern) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_BurnIn_Compute, pattern != nullptr ? pattern : "null");
  const std::uint16_t slot = Iterator_Init("Tool 3D Relaxation: Setup", nullptr);
  if (slot == 0) return 1;
  Vorlan_Window* window = Window_List_Current();
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, window, FLAG_FILTER_SELECTED)) {
    auto* geometry = static_cast<Vorlan_3D_Geom*>(node);
    // A pattern replaces the selection test: with one, only the name decides at this point;
    // without one, the surface must be selected in the current window.
    if (pattern != nullptr) {
      if (Str_Match(geometry->Name_Get(), pattern) == 0) continue;
    } else if (geometry->Flag_Get_Bit(FLAG_MODE_SELF, window, FLAG_SELECTED) == 0) {
      continue;
    }
    Movie_Objs* mesh = geometry->Mesh;
    if (mesh == nullptr) continue;
    // Brings pos up to date first, since the loop copies pos into the base coordinates and stale
    // values would become permanent.
    geometry->Update_A(UPDATE_GEOMETRY);
    for (int i = 0; mesh->node != nullptr && i < mesh->nb_node; ++i) {
      Movie_Node& n = mesh->node[i];
      n.x = n.pos.x;
      n.y = n.pos.y;
      n.z = n.pos.z;
      // The displacement is now part of the base position, so it is zeroed and the flag cleared
      // below; otherwise the next Update_A would add it twice. With an unchanging transform, x =
      // 10 and displacement 2 give base 12 and displacement 0.
      n.disp = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    mesh->flags &= ~MOVIE_FLAG_DISPLACE;
  }
  Iterator_End(slot);
  return 1;
}

void Geom_Links_2D_Cut() {
  const std::uint16_t slot = Iterator_Init("Database_Geom_Cleanup", nullptr);
  if (slot != 0) {
    while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, Window_Code(WINDOW_CODE_NONE), 0)) {
      auto* geometry = static_cast<Vorlan_3D_Geom*>(node);
      // Links are only set to null, never freed here; the objects behind them belong to the 2D
      // side.
      geometry->Link_2D = nullptr;
      geometry->Link_Other = nullptr;
    }
    Iterator_End(slot);
  }
  // The GPU surface's file names its group and the group's first record:
  // a geometry made from it before the load ties it to the group made
  // again would take them over after they are freed.
  Database_3D_Store& store = Model_3D_Store();
  for (std::uint32_t i = 0; store.tag_pt != nullptr && i < store.tag_nb; ++i) {
    if (Vorlan_3D_File* file = store.tag_pt[i]) {
      // The geometry constructor copies Link_2D from its file, so clearing the geometries alone
      // would let a later one pick up the old pointer.
      file->Link_2D = nullptr;
      file->Source_Record = nullptr;
    }
  }
  const Point_List list = Point_List_Get();
  // Leaves the function when there are no points, so any further cleanup step has to go above this
  // line.
  if (!list || *list.pt == nullptr) return;
  for (std::uint32_t i = 0; i < *list.nb; ++i) {
    Vorlan_Point* p = (*list.pt)[i];
    if (p == nullptr) continue;
    p->Frame = nullptr;
    p->Owner = nullptr;
  }
}

void Geometry_Attach() {
  Model_Geometry_Hooks hooks;
  // Only this hook is filled in; the call has to happen before the first release of the 2D tree
  // for the cut to run.
  hooks.links_2d_cut = Geom_Links_2D_Cut;
  Model_Geometry_Attach(hooks);
}
