// User points in 3D windows: create, insert, capture, drag and delete with
// the mouse position in window pixels, and the frame a point lies on.
#include <cmath>

#include "core/geometry/gems.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/geom_services.h"
#include "core/geometry/geometry_texts.h"
#include "core/geometry/point_list.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/messages.h"

namespace {

// Applies the point operations to 3D windows, where the mouse gives a ray instead of a place.
// Insert and drag put the point where the ray meets a geometry and take that geometry's Link_2D as
// its owner; when nothing is hit they change nothing. Capture and delete instead look for the
// point closest to the ray, with no test for surfaces in front of it. Capture sets the current
// point that drag moves later. Creation also looks for the 2D frame the point lies on, so that it
// gets a position in frame pixels as well.
constexpr const char* kUnit = "fct_point_3D";
constexpr float kBestStart = 1e11f;

Model_Variable g_mouse_wnd(var_names::MOUSE_WND);

bool Tracing() { return Flag_Trace > 5; }

int Window_Number(const Vorlan_Window* window) {
  const Window_Record* record = Window_Record_Of(window);
  return record != nullptr ? int(record->Class_B_Get()) : -1;
}

// The point of the kind nearest to the mouse ray: its index and squared
// distance; -1 when there is none (or no ray).
int Nearest_To_Ray(const Point_List& list, std::uint16_t kind, Vorlan_Window* window, float* best_d) {
  // The ray runs through a and b, which Geom_Mouse_Line derives from the mouse position. When
  // there is no ray, best_d is not written, so a caller must test the index before it reads the
  // distance.
  const auto* mouse = g_mouse_wnd.As<Point_2D>();
  Point_3D a, b;
  if (mouse == nullptr || Geom_Mouse_Line(window, *mouse, &a, &b) == 0) return -1;
  int best = -1;
  float d_best = kBestStart;
  for (std::uint32_t i = 0; i < *list.nb; ++i) {
    Vorlan_Point* p = (*list.pt)[i];
    if (p == nullptr || p->Class_A_Get() != kind) continue;
    // The distance is measured to the line in space, so two points at different depths under the
    // mouse compete only by how far they lie from the ray.
    const float d = GEMS_3D_Dist_Point_Line(&p->Position, &a, &b, nullptr);
    if (d < d_best) {
      d_best = d;
      best = int(i);
    }
  }
  *best_d = d_best;
  return best;
}

}  // namespace

// Answers the stored frame at once if the point is still within POINT_FAR of it. Otherwise it
// walks the frames from the point's Owner and takes the nearest one closer than POINT_FAR, or NULL
// if there is none. The stored Frame is not changed; the caller assigns the result.
Vorlan_2D_Frame* Fct_Point_3D_Get_Frame(Vorlan_Point* point) {
  if (point == nullptr) return nullptr;
  if (point->Frame != nullptr && point->Frame_Distance(point->Frame) < POINT_FAR) return point->Frame;
  const std::uint16_t slot = Iterator_Init("Fct_Point_3D_Get_Frame", point->Owner);
  // Slot 0 means that no iterator slot was obtained, so there is nothing to end.
  if (slot == 0) return nullptr;
  Vorlan_2D_Frame* best = nullptr;
  float d_best = POINT_FAR;
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, Window_Code(WINDOW_CODE_NONE), 0)) {
    auto* frame = static_cast<Vorlan_2D_Frame*>(node);
    const float d = point->Frame_Distance(frame);
    // The strict comparison keeps the first frame on a tie and refuses one at exactly POINT_FAR.
    if (d < d_best) {
      d_best = d;
      best = frame;
    }
  }
  // The slot taken by Iterator_Init has to be given back on this path; the loop has no early exit
  // that would skip it.
  Iterator_End(slot);
  return best;
}

int Fct_Point_3D_Create(std::uint16_t kind, Vorlan_2D* group, int id, Point_3D position, float size,
                        const char* name, std::uint32_t colour) {
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_3D_Create_Flag_Group, int(kind),
              group != nullptr ? group->Name_Get() : "null");
  }
  const Point_List list = Point_List_Get();
  if (!list) return 0;
  Vorlan_Point* point = Point_List_Grow(list, kind, id, kUnit);
  if (point == nullptr) return 0;
  point->Position.Set(position.x, position.y, position.z);
  point->Frame = Fct_Point_3D_Get_Frame(point);
  // The pixel position can only be derived through a frame, so it is left alone when none was
  // found.
  if (point->Frame != nullptr) point->Frame_Position = Point_3D(point->Frame->Org_2_Frm(point->Position));
  if (group != nullptr) point->Owner = group;
  Point_Finish(point, id, name, size, colour);
  return 1;
}

int Fct_Point_3D_Insert(std::uint16_t kind, Vorlan_Window* window, int id, const char* name) {
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_3D_Insert_Flag_Window_Id, int(kind), Window_Number(window), id);
  }
  const auto* mouse = g_mouse_wnd.As<Point_2D>();
  if (mouse == nullptr) return 0;
  Point_3D hit(SPACE_PATIENT);
  Vorlan_3D_Geom* geometry = Fct_Geom_Intersect(window, *mouse, &hit, nullptr);
  if (geometry == nullptr) return 0;
  // Sets the tag after the call, so the point is in patient space whatever the intersection left
  // there.
  hit.tag = SPACE_PATIENT;
  Fct_Point_3D_Create(kind, geometry->Link_2D, id, hit, 0.0f, name, 0);
  Point_Redraw(DRAW_DLL_OPENGL.Nth(1));
  Point_Redraw(REDRAW_3D_WINDOWS);
  return 1;
}

int Fct_Point_3D_Capture(std::uint16_t kind, Vorlan_Window* window) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_3D_Capture_Flag_Window, int(kind), Window_Number(window));
  const Point_List list = Point_List_Get();
  const Window_Record* record = Window_Record_Of(window);
  // Image_H is the divisor in the radius below, so a window with no image height is refused here.
  if (!list || *list.pt == nullptr || *list.nb == 0 || record == nullptr || record->Image_H == 0) return 0;
  float d = 0.0f;
  const int i = Nearest_To_Ray(list, kind, window, &d);
  // No ray or no point of the kind leaves the current point as it was; a point out of reach clears
  // it at the end.
  if (i < 0) return 0;
  Vorlan_Point* p = (*list.pt)[i];
  // The radius in pixels is the point's size, but at least POINT_CAPTURE_MIN. With View_Extent
  // 200, Image_H 1000 and r = 10, the test below accepts points less than 200 / 1000 * 10 = 2
  // scene units from the ray.
  const float r = p->Size_Get() > POINT_CAPTURE_MIN ? p->Size_Get() : POINT_CAPTURE_MIN;
  // The ray distance is squared; the radius is pixels scaled to the scene.
  if (std::sqrt(d) < record->View_Extent / float(record->Image_H) * r) {
    Point_Current_Set(list, p, true);
    return i + 1;
  }
  Point_Current_Set(list, nullptr, false);
  return 0;
}

int Fct_Point_3D_Drag(std::uint16_t, Vorlan_Window* window) {
  const Point_List list = Point_List_Get();
  const auto* mouse = g_mouse_wnd.As<Point_2D>();
  if (!list || mouse == nullptr || *list.cur == nullptr) return 0;
  Point_3D hit(SPACE_PATIENT);
  Vorlan_3D_Geom* geometry = Fct_Geom_Intersect(window, *mouse, &hit, nullptr);
  // A ray that misses the geometry leaves the point at its last place, still current, so the drag
  // can go on once the mouse is over a surface again.
  if (geometry == nullptr) return 0;
  Vorlan_Point* p = *list.cur;
  p->Position.Set(SPACE_PATIENT, hit.x, hit.y, hit.z);
  p->Owner = geometry->Link_2D;
  Point_Update(UPDATE_POINT_MOVED);
  Point_Redraw(DRAW_DLL_OPENGL.Nth(1));
  Point_Redraw(REDRAW_3D_WINDOWS);
  return 1;
}

int Fct_Point_3D_Delete(std::uint16_t kind, Vorlan_Window* window) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_3D_Delete_Flag_Window, int(kind), Window_Number(window));
  const Point_List list = Point_List_Get();
  if (!list || *list.nb == 0) return 0;
  float d = 0.0f;
  const int i = Nearest_To_Ray(list, kind, window, &d);
  // This limit is a squared distance in scene units and, unlike the capture radius, does not scale
  // with the window.
  if (i < 0 || !(d < POINT_DELETE_D2)) return 0;
  Vorlan_Point* p = (*list.pt)[i];
  // Point_List_Remove destroys the point, so the current pointer has to let go of it first.
  if (p == *list.cur) Point_Current_Set(list, nullptr, false);
  if (Point_List_Remove(list, std::uint32_t(i), kUnit) == 0) return 0;
  Point_Update(UPDATE_POINT_LIST);
  Point_Redraw(DRAW_DLL_OPENGL.Nth(1));
  Point_Redraw(REDRAW_3D_WINDOWS);
  return 1;
}
