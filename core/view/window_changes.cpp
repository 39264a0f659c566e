// Window changes (see window_changes.h).
#include "core/view/window_changes.h"

#include <cmath>

#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/cine_loop.h"
#include "core/view/database_view.h"
#include "core/view/geometry_bounds.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace view;

// Change_Scale passes each zoom through Clamp_Zoom before storing it, so the entries it writes
// stay within these two limits, both included.
constexpr float ZOOM_MIN = 0.05f;
constexpr float ZOOM_MAX = 40.0f;

// Process-wide scroll positions of the two database modes: [0] ALL, [1] ONE.
Change_Scroll_Pair saved_scroll[2];

bool Tracing() { return Flag_Trace >= 6; }

const char* Name_Or_Dash(const Vorlan_2D* node) { return node != nullptr ? node->Name_Get() : "---"; }

// The scan does not stop at the first match, so if several children carry the flag in this window
// the last one wins; none gives null. The parent must not be null.
Vorlan_2D* Current_Child_Of(Vorlan_2D* parent, const Vorlan_Window* window) {
  Vorlan_2D* found = nullptr;
  for (int i = 0; i < parent->Child_Get_Nb(); ++i) {
    Vorlan_2D* child = parent->Child_At(i);
    if (Has_Flag(child, window, FLAG_CURRENT)) found = child;
  }
  return found;
}

// The zoom entry Zoom_Get reads for the window, for writing.
float& Zoom_Entry(Vorlan_2D_Frame* frame, const Vorlan_Window* window) {
  // Any mode other than ALL and ONE, 3D included, shares the ONE entry, so a scale made in 3D also
  // changes the zoom used in ONE.
  int mode = Mode(window);
  if (mode != WINDOW_MODE_ALL && mode != WINDOW_MODE_ONE) mode = WINDOW_MODE_ONE;
  return frame->Zoom[Window_Slot(window)][mode];
}

float Clamp_Zoom(float z) {
  if (!(z > ZOOM_MIN)) return ZOOM_MIN;  // NaN too
  if (z >= ZOOM_MAX) return ZOOM_MAX;
  return z;
}

// Null is accepted so that callers can pass the answer of Frame_Cur_Get unchecked.
void Select_Path(Vorlan_2D* node, Vorlan_Window* window) {
  if (node != nullptr) node->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_SELECTED);
}

// Moves the current mark to the node's path, then compares the current frame before and after the
// move to decide how much layout and selection work to request.
void Change_Child(Vorlan_Window* w, Vorlan_2D* node, Vorlan_2D* previous) {
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_5, view_texts::In_Fct_Change_Child_Cur_wind_New_Old, Index(w),
              node != nullptr ? node->Name_Get() : "---", Name_Or_Dash(previous));
  }
  if (w == nullptr || Window_Is_Code(w) || node == nullptr) return;
  Vorlan_2D* parent = node->Parent_Get_Pt();
  if (parent == nullptr) return;
  // The previous child and frame must be read before the flags change below; afterwards the scan
  // could find the new node itself.
  if (previous == nullptr) previous = Current_Child_Of(parent, w);
  Vorlan_2D* f0 = Frame_Cur_Get(w);

  // The whole tree is cleared before the new path is marked; in the other order, any bit the mask
  // shares with FLAG_CURRENT would be lost from that path.
  if (Vorlan_2D* root = Root()) root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, 0x7100);
  node->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, w, FLAG_CURRENT);
  Database_2D_Current(w, node);
  Update(UPDATE_CURRENT_PATH, w);
  Redraw(DRAW_HIGHLIGHT.Nth(1), w);

  Vorlan_2D* f1 = Frame_Cur_Get(w);
  if (f1 != nullptr && f1 != f0) Update(UPDATE_CHILD_CUR, w);

  const std::uint16_t mode = Mode(w);
  if (Has_Flag(parent, w, FLAG_EXPAND_LOOP | FLAG_EXPAND_ONE) || mode == WINDOW_MODE_ONE) {
    // A full resize is needed when there is no previous child to compare with or the two
    // Inside_Get answers differ; otherwise switching visibility is enough.
    if (previous == nullptr || previous->Inside_Get(w) != node->Inside_Get(w)) {
      Database_2D_Resize(w);
      Update(UPDATE_CONTENT, w);
    } else {
      Database_2D_Visibility_Set(w);
    }
    Redraw(REDRAW_2D_WINDOWS, w);
  }

  if (mode == WINDOW_MODE_ONE) {
    // The old path is cleared before the new one is set, so ancestors common to both frames end up
    // selected.
    if (f0 != nullptr) f0->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_PARENTS, w, FLAG_SELECTED);
    Select_Path(f1, w);
    Update(UPDATE_SELECTION_2D, w);
  } else if (mode == WINDOW_MODE_ALL) {
    // Here the frame joins the existing selection, and nothing is raised if it was already in it.
    if (f1 != nullptr && !Has_Flag(f1, w, FLAG_SELECTED)) {
      Select_Path(f1, w);
      Update(UPDATE_SELECTION_2D, w);
    }
  } else if (mode == WINDOW_MODE_3D) {
    Select_Path(f1, w);
    Update(UPDATE_SELECTION_2D, w);
  }
  Update(UPDATE_FRAME_OVER, w);
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_5, view_texts::Out_Fct_Change_Child_Cur_wind_New_Old, Index(w),
              unsigned(reinterpret_cast<std::uintptr_t>(node)), unsigned(reinterpret_cast<std::uintptr_t>(previous)));
  }
}

void Save_Scroll(Vorlan_Window* w, int which) {
  saved_scroll[which].horizontal = w->Scroll_H.Value;
  saved_scroll[which].vertical = w->Scroll_V.Value;
}

// Each branch sets the mode first, then brings selection, loop and scroll into line with it. An
// unknown mode matches no branch, leaves the window unchanged and skips the closing trace.
void Change_Mode(Vorlan_Window* w, std::uint8_t mode) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, view_texts::In_Fct_Change_Mode_Cur_wind_Mode, Index(w), int(mode));
  if (w == nullptr || Window_Is_Code(w)) return;
  const std::uint16_t old = w->Class_A_Get();
  if (mode == old) return;
  Vorlan_2D* root = Root();
  const char* branch = nullptr;
  if (mode == WINDOW_MODE_3D) {
    w->Class_A_Set(WINDOW_MODE_3D);
    Update(UPDATE_LAYOUT, w);
    Redraw(REDRAW_3D_WINDOWS, w);
    branch = "WINDOW_MODE_3D";
  } else if (mode == WINDOW_MODE_ONE) {
    w->Class_A_Set(WINDOW_MODE_ONE);
    // ONE keeps just the current frame's path selected, so the selection is emptied over the tree
    // before Select_Path runs.
    if (root != nullptr) root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, FLAG_SELECTED);
    // With no current frame, the null call comes first and the frame is asked for again, so one
    // made current by that call is picked up.
    if (Frame_Cur_Get(w) == nullptr) Database_2D_Current(w, nullptr);
    if (Vorlan_2D* frame = Frame_Cur_Get(w)) {
      Select_Path(frame, w);
    } else {
      // Nothing to show one at a time: stay with the whole (empty) tree.
      w->Class_A_Set(WINDOW_MODE_ALL);
      if (root != nullptr) root->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, FLAG_SELECTED);
    }
    if (root != nullptr) Fct_Loop_Stop(w, root, 1);
    if (old == WINDOW_MODE_3D) {
      Update(UPDATE_LAYOUT, w);
      Update(UPDATE_MENU_MODES, nullptr);
    } else {
      // Must run before the scroll values are overwritten below. A window coming from 3D skips it,
      // leaving the saved pair as it was.
      Save_Scroll(w, 0);
    }
    w->Scroll_H.Value = saved_scroll[1].horizontal;
    w->Scroll_V.Value = saved_scroll[1].vertical;
    Update(UPDATE_SELECTION_2D | UPDATE_CHILD_CUR | UPDATE_CONTENT, w);
    Redraw(REDRAW_2D_WINDOWS, w);
    branch = "WINDOW_MODE_ONE";
  } else if (mode == WINDOW_MODE_ALL) {
    w->Class_A_Set(WINDOW_MODE_ALL);
    if (root != nullptr) {
      // Selecting the whole tree means that passes filtered on selection, such as Change_Scale and
      // Center_3D, are no longer limited to one frame.
      root->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, FLAG_SELECTED);
      Fct_Loop_Start(w, root, 1);
    }
    if (old == WINDOW_MODE_3D) {
      Update(UPDATE_LAYOUT, w);
      Update(UPDATE_MENU_MODES, nullptr);
    } else {
      Save_Scroll(w, 1);
    }
    w->Scroll_V.Value = saved_scroll[0].vertical;
    Update(UPDATE_CONTENT, w);
    Update(UPDATE_SELECTION_2D | UPDATE_CHILD_CUR, w);
    Redraw(REDRAW_2D_WINDOWS, w);
    branch = "WINDOW_MODE_ALL";
  }
  if (branch != nullptr && Tracing()) Error_Fct(hwnd, Level_Trace_5, view_texts::Out_Fct_Change_Mode_Cur_wind_Mode, Index(w), branch);
}

// A non-zero factor replaces the stored zoom and the multiplier then applies: factor 2 with
// multiplier 1.5 gives 3, while factor 0 with multiplier 1.5 turns a stored 2 into 3.
void Change_Scale(Vorlan_Window* w, float factor, float multiplier) {
  if (!std::isfinite(factor)) factor = 0.0f;
  if (!std::isfinite(multiplier)) multiplier = 0.0f;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, view_texts::In_Fct_Change_Scale_Cur_wind_Fact, Index(w), double(multiplier));
  if (w == nullptr || Window_Is_Code(w)) return;
  Vorlan_2D** over_var = Frame_Over();
  Vorlan_2D_Frame* over = over_var != nullptr ? As_Frame(*over_var) : nullptr;
  Point_2D* mouse_frm = Mouse_Frm();
  Point_2D kept(SPACE_FRAME);
  // Copied before any zoom changes, as this frame point is the anchor for the scroll correction at
  // the end.
  if (over != nullptr && mouse_frm != nullptr) kept = *mouse_frm;

  const std::uint16_t slot = Iterator_Init("Fct_Change_Scale", nullptr);
  if (slot != 0) {
    while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, w, FLAG_FILTER_SELECTED)) {
      Vorlan_2D_Frame* frame = As_Frame(node);
      if (frame == nullptr) continue;
      float z = factor != 0.0f ? factor : Zoom_Entry(frame, w);
      if (multiplier != 0.0f) z *= multiplier;
      z = Clamp_Zoom(z);
      Vorlan_2D* parent = frame->Parent_Get_Pt();
      // In ONE mode, or under a volume, the new zoom is written to every frame child of the
      // parent, so siblings keep the same scale when the user steps through them.
      const bool siblings =
          parent != nullptr && (Mode(w) == WINDOW_MODE_ONE || parent->Class_A_Get() == CLASS_2D_VOLUME);
      if (siblings) {
        for (int i = 0; i < parent->Child_Get_Nb(); ++i) {
          if (Vorlan_2D_Frame* sibling = As_Frame(parent->Child_At(i))) Zoom_Entry(sibling, w) = z;
        }
      } else {
        Zoom_Entry(frame, w) = z;
      }
    }
    Iterator_End(slot);
  }

  Point_2D* mouse_wnd = Mouse_Wnd();
  if (over != nullptr && mouse_frm != nullptr && mouse_wnd != nullptr) {
    // The resize has to precede the mapping so that the anchor is placed with the new zoom. If it
    // lands at x 130 with the mouse at 100, the horizontal scroll grows by 30; the vertical scroll
    // takes the opposite sign.
    Database_2D_Resize(w);
    const Point_2D p = w->Inf_2_Wnd(over->Frm_2_Inf(w, kept));
    w->Scroll_H.Value += p.x - mouse_wnd->x;
    w->Scroll_V.Value -= p.y - mouse_wnd->y;
    Update(UPDATE_REFRESH, w);
  }
  Update(UPDATE_CHILD_CUR, nullptr);
  Update(UPDATE_CONTENT, w);
  Redraw(REDRAW_2D_WINDOWS, w);
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, view_texts::Out_Fct_Change_Scale_Cur_wind_Fact, Index(w), double(multiplier));
}

void Change_Window(Vorlan_Window* w) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, view_texts::In_Fct_Change_Window_Cur_wind, Index(w));
  if (w == nullptr || Window_Is_Code(w)) return;
  Vorlan_2D* root = Root();
  Vorlan_Window** current = Window_Cur();
  Vorlan_Window* c = current != nullptr ? *current : nullptr;
  if (c != nullptr) {
    // The old window loses its highlight before the current pointer moves. If it is the same
    // window, the highlight is simply set again below.
    if (root != nullptr) root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, c, 0x7100);
    Update(UPDATE_CURRENT_PATH, c);
    Redraw(DRAW_HIGHLIGHT.Nth(1), c);
  }
  if (current != nullptr) *current = w;
  Update(UPDATE_WINDOW_CUR, nullptr);
  if (Vorlan_2D* frame = Frame_Cur_Get(w)) {
    frame->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, w, FLAG_CURRENT_PATH);
    Update(UPDATE_CURRENT_PATH, w);
    Redraw(DRAW_HIGHLIGHT.Nth(1), w);
  }
  if (Tracing()) Error_Fct(hwnd, Level_Trace_5, view_texts::Out_Fct_Change_Window_Cur_wind, Index(w));
}

int Center_3D(Vorlan_Window* w) {
  Region_3D box(SPACE_PATIENT);
  if (w != nullptr && !Window_Is_Code(w)) {
    const std::uint16_t slot = Iterator_Init("Fct_3D_Center", nullptr);
    if (slot != 0) {
      while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, w, FLAG_FILTER_SELECTED)) {
        Vorlan_2D_Frame* f = As_Frame(node);
        if (f == nullptr) continue;
        // Whole numbers are pixel centres, so the outer edges lie half a pixel beyond: 256 columns
        // run from -0.5 to 255.5.
        const float xs[4] = {-0.5f, -0.5f, float(f->Res_X) - 0.5f, float(f->Res_X) - 0.5f};
        const float ys[4] = {-0.5f, float(f->Res_Y) - 0.5f, float(f->Res_Y) - 0.5f, -0.5f};
        for (int i = 0; i < 4; ++i) box.Add(f->Frm_2_Org(Point_2D(SPACE_FRAME, xs[i], ys[i])));
      }
      Iterator_End(slot);
    }
  }
  View_Geometry_Bounds(&box);
  if (w == nullptr || Window_Is_Code(w)) return 1;
  w->View_Centre.x = (box.x_min + box.x_max) / 2.0f;
  w->View_Centre.y = (box.y_min + box.y_max) / 2.0f;
  w->View_Centre.z = (box.z_min + box.z_max) / 2.0f;
  // Differences and squares are taken in double to limit rounding on large boxes; sides of 3, 4
  // and 12 give an extent of 13.
  const double dx = double(box.x_max) - box.x_min, dy = double(box.y_max) - box.y_min,
               dz = double(box.z_max) - box.z_min;
  w->View_Extent = float(std::sqrt(dx * dx + dy * dy + dz * dz));
  return 1;
}

}  // namespace

// The lambda captures locals by reference, which relies on On_Gui returning only after it has run.
int Fct_3D_Center(Vorlan_Window* window) {
  int result = 1;
  On_Gui([&] { result = Center_3D(window); });
  return result;
}

void Fct_Change_Child(Vorlan_Window* window, Vorlan_2D* object, Vorlan_2D* previous) {
  On_Gui([&] { Change_Child(window, object, previous); });
}

void Fct_Change_Mode(Vorlan_Window* window, std::uint8_t mode) {
  On_Gui([&] { Change_Mode(window, mode); });
}

void Fct_Change_Scale(Vorlan_Window* window, float factor, float multiplier) {
  On_Gui([&] { Change_Scale(window, factor, multiplier); });
}

void Fct_Change_Window(Vorlan_Window* window) {
  On_Gui([&] { Change_Window(window); });
}

// Any non-zero index reads the ONE pair, so no argument reaches outside the array.
Change_Scroll_Pair Fct_Change_Scroll_Get(int which) { return saved_scroll[which == 0 ? 0 : 1]; }

void Fct_Change_Scroll_Reset() { saved_scroll[0] = saved_scroll[1] = Change_Scroll_Pair(); }
