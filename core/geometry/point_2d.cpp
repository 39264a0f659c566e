// User points on frames: create, insert, capture, drag and delete with the
// mouse position in frame pixels.
#include <cmath>

#include "core/geometry/geometry_texts.h"
#include "core/geometry/point_list.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/messages.h"

namespace {

// Turns the mouse position in a 2D frame into operations on the shared list of user points.
// Creation appends a point through Point_List_Grow, fills in its place and lets Point_Finish name
// and announce it; insertion is creation at the mouse. Capture chooses the current point and drag
// moves it, so a drag with no current point does nothing. Capture and delete share one
// nearest-point search in patient coordinates but accept its result under different limits.
// Creation, capture, drag and delete look the list up afresh and answer 0 when it is not
// available.
constexpr const char* kUnit = "fct_point_2D";
constexpr float kBestStart = 1e11f;

Model_Variable g_mouse_frm(var_names::MOUSE_FRM);

bool Tracing() { return Flag_Trace > 5; }

// -1 in a trace stands for a window that has no record.
int Window_Number(const Vorlan_Window* window) {
  const Window_Record* record = Window_Record_Of(window);
  return record != nullptr ? int(record->Class_B_Get()) : -1;
}

// The nearest point of the kind within half a slice of the mouse, by squared
// x-y distance in patient coordinates (the earlier on a tie); -1 when none.
// `same_place` also asks for the point's frame or group to be this one.
int Nearest(const Point_List& list, std::uint16_t kind, Vorlan_2D_Frame* frame, const Point_4D& m, bool same_place,
            float* best_d) {
  int best = -1;
  // The search starts from a squared distance of 1e11, so a point about 316,000 units or more away
  // in the plane is not found.
  float d_best = kBestStart;
  const float half_slice = 0.5f * frame->Inc.z;
  for (std::uint32_t i = 0; i < *list.nb; ++i) {
    Vorlan_Point* p = (*list.pt)[i];
    if (p == nullptr || p->Class_A_Get() != kind) continue;
    if (same_place) {
      // A NULL Owner or Frame skips its test, so a point with neither can be picked from whichever
      // frame's slice it lies in.
      if (p->Owner != nullptr && frame->Parent_Get_Pt() != p->Owner) continue;
      if (p->Frame != nullptr && p->Frame != frame) continue;
    }
    // With Inc.z = 3 the limit is 1.5: a mouse at z = 10 reaches points from 8.5 to 11.5, both
    // ends included.
    if (std::fabs(m.z - p->Position.z) > half_slice) continue;
    const float dx = m.x - p->Position.x, dy = m.y - p->Position.y;
    const float d = dx * dx + dy * dy;
    if (d < d_best) {
      d_best = d;
      best = int(i);
    }
  }
  *best_d = d_best;
  return best;
}

}  // namespace

int Fct_Point_2D_Create(std::uint16_t kind, Vorlan_2D_Frame* frame, int id, Point_2D position, float size,
                        const char* name, std::uint32_t colour) {
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_2D_Create_Flag_Frame, int(kind),
              frame != nullptr ? frame->Name_Get() : "null");
  }
  const Point_List list = Point_List_Get();
  if (!list) return 0;
  Vorlan_Point* point = Point_List_Grow(list, kind, id, kUnit);
  if (point == nullptr) return 0;
  // Without a frame only this pixel position is recorded, with depth 0; Position, Frame and Owner
  // keep the values of a new point.
  point->Frame_Position.Set(SPACE_FRAME, position.x, position.y, frame != nullptr ? float(frame->Pos_Z) : 0.0f);
  if (frame != nullptr) {
    point->Frame = frame;
    point->Owner = frame->Parent_Get_Pt();
    point->Position = Point_3D(frame->Frm_2_Org(Point_2D(SPACE_FRAME, position.x, position.y)));
  }
  // Comes last because its report prints Position and its updates announce the point to the rest
  // of the program.
  Point_Finish(point, id, name, size, colour);
  return 1;
}

int Fct_Point_2D_Insert(std::uint16_t kind, Vorlan_Window* window, Vorlan_2D_Frame* frame, int id, const char* name) {
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_2D_Insert_Flag_Window_Id, int(kind), Window_Number(window), id);
  }
  const auto* mouse = g_mouse_frm.As<Point_2D>();
  if (mouse == nullptr) return 0;
  // Size 0 and colour 0 ask Point_Finish for the default size and a random colour.
  Fct_Point_2D_Create(kind, frame, id, *mouse, 0.0f, name, 0);
  Point_Redraw(DRAW_DLL_OPENGL.Nth(1));
  return 1;
}

int Fct_Point_2D_Capture(std::uint16_t kind, Vorlan_Window* window, Vorlan_2D_Frame* frame) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_2D_Capture_Flag_Window, int(kind), Window_Number(window));
  const Point_List list = Point_List_Get();
  const auto* mouse = g_mouse_frm.As<Point_2D>();
  if (!list || mouse == nullptr || frame == nullptr || *list.nb == 0) return 0;
  const Point_4D m = frame->Frm_2_Org(*mouse);
  float d = 0.0f;
  const int i = Nearest(list, kind, frame, m, true, &d);
  // With no candidate the current point stays as it was; a candidate that is out of reach clears
  // it below.
  if (i < 0) return 0;
  Vorlan_Point* p = (*list.pt)[i];
  // The radius is the point's size but at least POINT_CAPTURE_MIN, so a tiny point can still be
  // grabbed.
  const float r = p->Size_Get() > POINT_CAPTURE_MIN ? p->Size_Get() : POINT_CAPTURE_MIN;
  if (std::sqrt(d) >= r) {
    Point_Current_Set(list, nullptr, false);
    return 0;
  }
  Error_Fct(hwnd, Level_Report, geometry_texts::Point_Drag_Point, p->Name_Get());
  Point_Current_Set(list, p, true);
  // The index is shifted by one because 0 means nothing captured: entry 0 answers 1.
  return i + 1;
}

int Fct_Point_2D_Drag(std::uint16_t, Vorlan_Window* window, Vorlan_2D_Frame* frame) {
  const Point_List list = Point_List_Get();
  const auto* mouse = g_mouse_frm.As<Point_2D>();
  if (!list || mouse == nullptr || *list.cur == nullptr) return 0;
  Vorlan_Point* p = *list.cur;
  // Called while the point still holds its old position and frame, which the next lines overwrite.
  p->Erase(window, frame);
  p->Frame_Position.x = mouse->x;
  p->Frame_Position.y = mouse->y;
  p->Frame = frame;
  if (frame != nullptr) p->Position = Point_3D(frame->Frm_2_Org(*mouse));
  Point_Update(UPDATE_POINT_MOVED);
  Point_Redraw(DRAW_DLL_OPENGL.Nth(1));
  return 1;
}

int Fct_Point_2D_Delete(std::uint16_t kind, Vorlan_Window* window, Vorlan_2D_Frame* frame) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, geometry_texts::In_Fct_Point_2D_Delete_Flag_Window, int(kind), Window_Number(window));
  const Point_List list = Point_List_Get();
  const auto* mouse = g_mouse_frm.As<Point_2D>();
  if (!list || mouse == nullptr || frame == nullptr || *list.nb == 0) return 0;
  const Point_4D m = frame->Frm_2_Org(*mouse);
  float d = 0.0f;
  // Frame and group are not compared here, so a point made on another frame can be deleted if it
  // lies within half a slice.
  const int i = Nearest(list, kind, frame, m, false, &d);
  // Both sides are squared distances, so no root is taken.
  if (i < 0 || !(d < POINT_DELETE_D2)) return 0;
  Vorlan_Point* p = (*list.pt)[i];
  Error_Fct(hwnd, Level_Report, geometry_texts::Point_Delete_Point, p->Name_Get());
  // The current pointer must be cleared before Point_List_Remove destroys the point, or it would
  // be left pointing at freed memory.
  if (p == *list.cur) Point_Current_Set(list, nullptr, false);
  p->Erase(window, frame);
  if (Point_List_Remove(list, std::uint32_t(i), kUnit) == 0) return 0;
  Point_Update(UPDATE_POINT_LIST);
  Point_Redraw(DRAW_DLL_OPENGL.Nth(1));
  return 1;
}
