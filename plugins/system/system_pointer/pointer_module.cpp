// The mouse module: first handler of every image-window event. It tracks
// the window, position and frame under the pointer, makes a clicked window
// current, runs the rubber-band selection, Ctrl panning and pinch zoom, and
// hands the rest to the 2D database. It also owns the two broadcast words
// and the redraw pump's slot, which only the core and the host use.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/shared_value.h"
#include "core/view/vorlan_window.h"
#include "core/model/pen_touch.h"
#include "core/model/tree_2d.h"
#include "core/services/script_vars.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/window_changes.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/system/system_pointer/pointer_frames.h"
#include "plugins/system/system_pointer/pointer_state.h"
#include "plugins/system/system_pointer/pointer_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/input_state.h"

namespace {

using pointer_state::D;
using pointer_state::V;

// Filled by Variable_Register and handed to its caller, so it has to outlive that call.
char* Var_Names[pointer_state::Var_Nb];

constexpr int Key_Ctrl = 0x11;
// Style bits of a scroll bar the window hides.
constexpr std::uint32_t Slider_Hidden = 0x23;

// For trace lines only: on a 64-bit build the upper half of the pointer is lost, so the number
// must not be turned back into one.
unsigned Low(const void* p) { return unsigned(reinterpret_cast<std::uintptr_t>(p)); }
bool Tracing() { return Flag_Trace > 3; }

bool Ctrl_Held() { return getkey(Key_Ctrl) != 0; }

// Writes through the variable's address, the same place Adjust_Over reads the window from. If the
// variable is not registered, nothing happens.
void Window_Ovr_Set(Vorlan_Window* window) {
  auto* slot = static_cast<Vorlan_Window**>(Fct_Variable_Get(var_names::WINDOW_OVR, nullptr, nullptr, nullptr, 1));
  if (slot != nullptr) *slot = window;
}

bool Is_3D(const Vorlan_Window* window) { return window->Class_A_Get() == WINDOW_MODE_3D; }
bool Shows_One(const Vorlan_Window* window) { return window->Class_A_Get() == WINDOW_MODE_ONE; }
// Events come from the window's frame or from its inner drawing window.
bool From_Inner(Win_Handle wnd, const Vorlan_Window* window) { return wnd == window->Draw_Handle; }

void Update(Update_Word mask, Vorlan_Window* window) { (void)Fct_Update(mask, window, nullptr, nullptr); }
void Redraw(Redraw_Word mask, Vorlan_Window* window) { (void)Fct_Redraw(mask, window, nullptr, nullptr); }

// Any one of the style bits is enough to count as hidden.
bool Slider_Shown(const Valuators& slider) { return (slider.Flags & Slider_Hidden) == 0; }

// Nonzero flags mean a press, zero the release. The answer is 1 when the event is used up here and
// 0 when it may go on to others.
int Click_2D(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  if (flags != 0) {
    // The first press in another window only makes that window current; it neither selects nor
    // starts a band.
    if (window != Window_List_Current()) {
      if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_2D, "activate");
      Fct_Change_Window(window);
      Update(UPDATE_CHILD_CUR, window);
      Redraw(REDRAW_2D_PHASES, window);
      if (!From_Inner(wnd, window)) V.frame_ovr = nullptr;
      return 1;
    }
    if (!From_Inner(wnd, window)) {
      V.frame_ovr = nullptr;
      return 0;
    }
    // This module answers the word itself through Update_A, so V.frame_ovr is up to date before it
    // is tested below.
    Update(UPDATE_FRAME_OVER, nullptr);
    Redraw(DRAW_OVERLAY, window);
    if (Shows_One(window)) return 0;
    if (Database_2D_Click(window, flags, short(x), short(y)) != 0) return 1;
    if (V.frame_ovr != nullptr) return 0;
    // The band starts only on empty ground: the database declined the press and no frame lies
    // under the pointer. It begins as a region with both corners at the press point.
    V.drag_flag = 1;
    D.press = Point_2D(SPACE_WINDOW, x, y);
    V.drag_wnd = Region_2D(D.press, D.press);
    return 0;
  }
  if (Shows_One(window)) return 0;
  const int taken = Database_2D_Click(window, 0, short(x), short(y));
  // Without a band in progress, the release simply reports whether the database took it.
  if (taken != 0 || V.drag_flag == 0) return taken != 0 ? 1 : 0;
  V.drag_flag = 0;
  // The old selection is dropped before the band's content is selected; the other order would undo
  // the new selection. Holding Ctrl skips this and keeps the old one.
  if (!Ctrl_Held()) {
    if (Vorlan_2D* root = view::Root()) root->Flag_Set_Off(FLAG_MODE_SUBTREE | FLAG_MODE_SELF, window, FLAG_SELECTED);
    Update(UPDATE_SELECTION_2D, window);
    Redraw(DRAW_CLEAR | REDRAW_2D_FRAMES, window);
  }
  (void)Database_2D_Select(window, &V.drag_wnd);
  return 1;
}

// Handles panning first, then brings the position and the frame under the pointer up to date, and
// last extends the band or passes the drag to the database.
int Motion_2D(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  // A move with no button down ends a band whose release did not arrive here.
  if (flags == 0) V.drag_flag = 0;
  // Panning has no end event of its own; it stops at the first move after Ctrl was let go.
  if (D.panning && !Ctrl_Held()) D.panning = false;
  if (D.panning) {
    // Counted from the start point rather than from the last move, so rounding does not add up.
    // From start_x 50 and slider 100, moving to x 30 gives 120; the vertical slider runs the other
    // way and grows with y.
    if (Slider_Shown(window->Scroll_H)) window->Scroll_H.Value = float(D.start_x - x) + D.start_h;
    if (Slider_Shown(window->Scroll_V)) window->Scroll_V.Value = float(y - D.start_y) + D.start_v;
    Update(UPDATE_REFRESH, window);
    return 1;
  }
  Update(UPDATE_FRAME_OVER, nullptr);
  Redraw(DRAW_OVERLAY, window);
  const Point_2D mouse(SPACE_WINDOW, x, y);
  Shared_Assign(&V.mouse_wnd, mouse);
  // Must be set before the frame tests below, which all compare against this position.
  V.mouse_inf = window->Wnd_2_Inf(mouse);
  if (!From_Inner(wnd, window)) {
    V.frame_ovr = nullptr;
    return 0;
  }
  // While the pointer stays inside the same visible frame, the walk through the tree is spared.
  if (!pointer_frames::Keep_Over(window)) {
    V.frame_ovr = nullptr;
    if (Shows_One(window)) {
      Vorlan_2D* cur = V.frame_cur != nullptr ? V.frame_cur[Window_Slot(window)] : nullptr;
      // With no current frame in single-frame mode, the move ends here as handled.
      if (cur == nullptr) return 1;
      if (cur->Inside_Pt(window, V.mouse_inf) != 0) pointer_frames::Over_Set(window, cur);
    } else {
      pointer_frames::Over_Set(window, pointer_frames::Find_Shown(window, V.mouse_inf));
    }
  }
  if (flags == 0 || Shows_One(window)) return 0;
  if (V.drag_flag == 0) return Database_2D_Motion(window, flags, short(x), short(y)) != 0 ? 1 : 0;
  // Sorts the corners so that the band can be pulled in any direction: a press at (100, 80) with
  // the pointer at (60, 120) gives (60, 80) to (100, 120).
  V.drag_wnd = Region_2D(Point_2D(SPACE_WINDOW, std::min(D.press.x, float(x)), std::min(D.press.y, float(y))),
                         Point_2D(SPACE_WINDOW, std::max(D.press.x, float(x)), std::max(D.press.y, float(y))));
  return 1;
}

// The database has the first say on each key. If it declines while Ctrl is down, panning starts
// from the present pointer and slider positions.
int Key_2D(Vorlan_Window* window, int key, int x, int y) {
  if (Database_2D_Key(window, key, short(x), short(y)) != 0) return 1;
  // The test on D.panning keeps a repeated key event from moving the start point during a pan.
  if (!Ctrl_Held() || D.panning) return 0;
  D.panning = true;
  D.start_x = x;
  D.start_y = y;
  D.start_h = window->Scroll_H.Value;
  D.start_v = window->Scroll_V.Value;
  return 1;
}

// A record with a non-finite or non-positive factor, or non-finite
// positions, would carry NaN into the zooms and the sliders.
bool Gesture_Sound(const Touch_Gesture* g) {
  return std::isfinite(g->scale) && g->scale > 0.0f && std::isfinite(g->shift_x) && std::isfinite(g->shift_y) &&
         std::isfinite(g->centre_x) && std::isfinite(g->centre_y);
}

// Zooms the selected frames and then shifts the sliders so that the image point under the centre
// of the gesture stays where it was.
void Gesture_2D(Vorlan_Window* window, const Touch_Gesture* g) {
  if (!Gesture_Sound(g)) return;
  Vorlan_2D_Frame* under = pointer_frames::As_Frame(V.frame_ovr);
  // The centre is noted in frame pixels before the zoom changes, because those pixels still name
  // the same image point afterwards.
  Point_2D centre_frm;
  if (under != nullptr)
    centre_frm = under->Inf_2_Frm(window, window->Wnd_2_Inf(Point_2D(SPACE_WINDOW, g->centre_x, g->centre_y)));
  pointer_frames::Zoom_Selected(window, g->scale);
  if (under != nullptr) {
    Database_2D_Resize(window);
    // Converting the same pixel back with the new zoom shows how far it drifted. With the centre
    // at x 200 and the point now at 230, the horizontal slider moves on by 30; vertically the sign
    // is reversed, as in panning.
    const Point_2D moved = window->Inf_2_Wnd(under->Frm_2_Inf(window, centre_frm));
    window->Scroll_H.Value += moved.x - g->centre_x;
    window->Scroll_V.Value -= moved.y - g->centre_y;
  }
  if (Slider_Shown(window->Scroll_H)) window->Scroll_H.Value -= g->shift_x;
  if (Slider_Shown(window->Scroll_V)) window->Scroll_V.Value -= g->shift_y;
  // Sent once, after zoom and both sliders have their final values.
  Update(UPDATE_REFRESH | UPDATE_CONTENT, window);
  Redraw(REDRAW_2D_WINDOWS, window);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(pointer_texts)
VORLAN_MODULE_SORT_ENTRY(pointer_texts)

VORLAN_PLUGIN_ENTRY int Init() { return pointer_state::Frame_Cur_Create(); }

VORLAN_PLUGIN_ENTRY int Exit() {
  pointer_state::Reset();
  return 1;
}

// A 3D window is only made current here. If it already is, the answer is 0 and the click is left
// to other handlers.
VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_Click, Low(wnd), Low(window), unsigned(flags), x, y);
  if (window == nullptr) return 0;
  Window_Ovr_Set(window);
  if (!Is_3D(window)) return Click_2D(wnd, window, flags, x, y);
  if (window == Window_List_Current()) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_3D, "activate");
  Fct_Change_Window(window);
  return 1;
}

// For a 3D window only the window position is stored; the frame search and the image coordinates
// belong to the 2D path.
VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_Motion, Low(wnd), Low(window), unsigned(flags), x, y);
  if (window == nullptr) return 0;
  Window_Ovr_Set(window);
  if (!Is_3D(window)) return Motion_2D(wnd, window, flags, x, y);
  Shared_Assign(&V.mouse_wnd, Point_2D(SPACE_WINDOW, x, y));
  return 0;
}

// Unlike the mouse events, a key does not change which window counts as being under the pointer.
VORLAN_PLUGIN_ENTRY int Ima_Key(Win_Handle wnd, Vorlan_Window* window, int key, int x, int y) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_Key, Low(wnd), Low(window), unsigned(key), x, y);
  if (window == nullptr || Is_3D(window)) return 0;
  return Key_2D(window, key, x, y);
}

// The wheel reaches the database only from the inner drawing window, and not while a single frame
// is shown.
VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle wnd, Vorlan_Window* window, int clicks, int x, int y) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_Scroll, Low(wnd), Low(window), clicks, x, y);
  if (window == nullptr || Is_3D(window) || !From_Inner(wnd, window) || Shows_One(window)) return 0;
  return Database_2D_Scroll(window, clicks, short(x), short(y)) != 0 ? 1 : 0;
}

// In a 2D window the gesture counts as handled even when it brings no data or its values are
// rejected.
VORLAN_PLUGIN_ENTRY int Ima_Gesture(Win_Handle wnd, Vorlan_Window* window, int kind, void* gesture) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_3, pointer_texts::Trace_Gesture, Low(wnd), Low(window), kind);
  if (window == nullptr) return 0;
  Window_Ovr_Set(window);
  if (Is_3D(window)) return 0;
  if (gesture != nullptr) Gesture_2D(window, static_cast<const Touch_Gesture*>(gesture));
  return 1;
}

// Lists the update words this module wants to hear of; Update_A must cope with each of them.
VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return UPDATE_SELECTION | UPDATE_FILES | UPDATE_TREE | UPDATE_FRAME_OVER | UPDATE_WINDOW_CUR; }

// The frame word reacts to any of its bits, while the recount needs every bit of UPDATE_TREE_2D,
// so a partial match does not walk the tree. Words that need no work answer 1.
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  if ((word & UPDATE_FRAME_OVER) != 0) pointer_frames::Adjust_Over();
  if ((word & UPDATE_TREE_2D) == UPDATE_TREE_2D) return pointer_frames::Count();
  return 1;
}

// Registration and Variable_Get use the same table, so a variable added there appears in both.
VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(pointer_state::Vars, pointer_state::Var_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(pointer_state::Vars, pointer_state::Var_Nb, name, count, type, callback);
}
