// A frame's place in a window's plane and its answers to clicks, drags,
// arrow keys and selections.
#include <algorithm>

#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "core/view/window_changes.h"
#include "platform/window/win_input.h"
#include "support/utilcore/messages.h"
#include "widgets/tools.h"

namespace {

using namespace view;

// The anchor of Shift selections among frames; compared, never followed.
Vorlan_2D* frame_anchor = nullptr;

// The widget kit's codes of the arrow keys (0x800 + the virtual key).
constexpr int KEY_LEFT = 2085;
// 0x800 is 2048, and the virtual key of the up arrow is 38, which makes 2086; right is 39 and down
// is 40.
constexpr int KEY_UP = 2086;
constexpr int KEY_RIGHT = 2087;
constexpr int KEY_DOWN = 2088;

bool Check(Vorlan_2D_Frame* frame, const char* method) {
  return VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, method) != 0;
}

void Trace(Vorlan_2D_Frame* frame, const char* method) {
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, view_texts::In_Vorlan_2D_Frame, method, frame->Name_Get());
}

// Without a frame table every frame counts as current, so clicks and motion do not ask for a
// change of frame.
bool Is_Current(Vorlan_2D* frame, Vorlan_Window* window) {
  return Frame_Cur() == nullptr || Frame_Cur_Get(window) == frame;
}

}  // namespace

// Sets the frame's rectangle from a corner and the scaled image size. A given area supplies the
// corner whatever the mode; otherwise the mode decides.
int Vorlan_2D_Frame::View_Resize(Vorlan_Window* window, Region_2D* area) {
  if (!Check(this, "Vorlan_2D_Frame::Resize")) return 0;
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, view_texts::In_Vorlan_2D_Frame_Resize);
  // Kept when there is no area and neither mode bit is set, which puts the frame far away from the
  // plane's origin.
  float x = 100000.0f, y = 100000.0f;
  const std::uint16_t mode = Mode(window);
  if (area != nullptr) {
    x = area->x_min;
    y = area->y_min;
  } else if ((mode & WINDOW_MODE_ONE) != 0) {
    x = y = 0.0f;
  } else if ((mode & WINDOW_MODE_ALL) != 0) {
    // An inset of 6, or less in a tiny window: a width of 4 gives 4.
    x = float(std::min<int>(window->Image_W, 6));
    y = float(std::min<int>(window->Image_H, 6));
  }
  const float z = Zoom_Get(window);
  const int ix = int(x), iy = int(y);
  // The corner and the size are cut to whole units separately. 640 x 480 pixels at zoom 0.5 and
  // aspect 1, placed at 6, 6, span 6 to 326 and 6 to 246.
  Inside_Set(window, ix, iy, ix + int(float(Res_X) * z), iy + int(float(Res_Y) * z * Aspect));
  return 1;
}

// Selects first and then makes the frame current. The result is 1 only if the current frame had to
// change; a click that merely selects returns 0.
int Vorlan_2D_Frame::View_Click(Vorlan_Window* window, int button, Point_2D* point) {
  if (!Check(this, "Vorlan_2D_Frame::Interface_Click")) return 0;
  if (window == nullptr || point == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  Trace(this, "Interface_Click");
  if (button == 0 || Inside_Pt(window, *point) == 0) return 0;
  // A region of a single point lets a click use the same selection code as a dragged rectangle.
  Region_2D region(*point, *point);
  Interface_Select(window, &region);
  if (Is_Current(this, window)) return 0;
  Fct_Change_Child(window, this, nullptr);
  return 1;
}

int Vorlan_2D_Frame::View_Motion(Vorlan_Window* window, int, Point_2D* point) {
  if (!Check(this, "Vorlan_2D_Frame::Interface_Motion")) return 0;
  if (window == nullptr || point == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  if (Inside_Pt(window, *point) == 0) return 0;
  // With Ctrl (17) held, View_Select toggles the flag, so calling it on each mouse move would flip
  // the selection back and forth.
  if (!Key_Down(17)) {
    Region_2D region(*point, *point);
    Interface_Select(window, &region);
  }
  if (!Is_Current(this, window)) Fct_Change_Child(window, this, nullptr);
  // Motion is reported as not taken, even after a change of frame.
  return 0;
}

int Vorlan_2D_Frame::View_Scroll(Vorlan_Window* window, int, Point_2D*) {
  if (!Check(this, "Vorlan_2D_Frame::Interface_Scroll")) return 0;
  if (window == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  Trace(this, "Interface_Scroll");
  return 0;
}

// Moves the cursor by one image pixel: the point goes into frame pixels, is stepped there and
// comes back to the plane. If the new place is outside the window, the view scrolls by that
// distance instead.
int Vorlan_2D_Frame::View_Key(Vorlan_Window* window, int key, Point_2D* point) {
  if (VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D_Frame::Interface_Key") == 0) return 0;
  if (window == nullptr || point == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  Trace(this, "Interface_Key");
  if (key != KEY_LEFT && key != KEY_UP && key != KEY_RIGHT && key != KEY_DOWN) return 0;
  if (Inside_Pt(window, *point) == 0) return 1;
  Point_2D f = Inf_2_Frm(window, *point);
  const bool horizontal = key == KEY_LEFT || key == KEY_RIGHT;
  switch (key) {
    case KEY_LEFT: f.x -= 1.0f; break;
    case KEY_RIGHT: f.x += 1.0f; break;
    case KEY_UP: f.y -= 1.0f; break;
    default: f.y += 1.0f; break;
  }
  // At the image border the key is not taken: in a frame 640 wide, 639 + 1 = 640 is refused.
  if (f.x < 0.0f || f.y < 0.0f || f.x >= float(Res_X) || f.y >= float(Res_Y)) return 0;
  const Point_2D n = Frm_2_Inf(window, f);
  const Point_2D w = window->Inf_2_Wnd(n);
  // A signed distance in plane units. It grows with the zoom, because the step was made in image
  // pixels.
  const float step = horizontal ? n.x - point->x : n.y - point->y;
  bool leaves = false;
  switch (key) {
    case KEY_LEFT: leaves = w.x < 0.0f; break;
    case KEY_RIGHT: leaves = w.x >= float(window->Image_W); break;
    // Up is tested against the top edge, as window y grows upwards; frame rows run the other way.
    case KEY_UP: leaves = w.y >= float(window->Image_H); break;
    default: leaves = w.y < 0.0f; break;
  }
  if (leaves) {
    // Scroll instead: the image moves under a cursor that stays put.
    (horizontal ? window->Scroll_H : window->Scroll_V).Value += step;
    Win_Set_Cursor_Pos(ZCursor_X, ZCursor_Y);
    Fct_Redraw(REDRAW_2D_PHASES, window, nullptr, nullptr);
    return 1;
  }
  const int opened = Z_Draw_Begin(window->Window_Handle);
  (horizontal ? ZCursor_X : ZCursor_Y) += int(step);
  Win_Set_Cursor_Pos(ZCursor_X, ZCursor_Y);
  // Z_Draw_End is called only when the matching begin returned non-zero.
  if (opened != 0) Z_Draw_End();
  return 1;
}

// Shift selects from the anchor to this frame, Ctrl toggles this frame, and with neither key it is
// added to the selection.
int Vorlan_2D_Frame::View_Select(Vorlan_Window* window, Region_2D* region) {
  if (!Check(this, "Vorlan_2D_Frame::Interface_Select")) return 0;
  if (window == nullptr || region == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  Trace(this, "Interface_Select");
  if (Inside_Range(window, *region) == 0) return 0;
  if (Key_Down(16)) {
    // The anchor is not moved, so another Shift selection starts from the same frame again.
    Select_Siblings(frame_anchor, this, window, FLAG_MODE_SELF | FLAG_MODE_PARENTS);
    return 1;
  }
  frame_anchor = this;
  Redraw_Word mask = REDRAW_2D_FRAMES;
  if (Key_Down(17)) {
    Flag_Toggle(FLAG_MODE_SELF, window, FLAG_SELECTED);
    // Parents are flagged only when the toggle switched the frame on; switching it off leaves
    // their flags alone.
    if (Has_Flag(this, window, FLAG_SELECTED)) Flag_Set_On(FLAG_MODE_PARENTS, window, FLAG_SELECTED);
    mask = DRAW_CLEAR | REDRAW_2D_FRAMES;
  } else {
    // An already selected frame causes no update or redraw. This matters because View_Motion comes
    // here on each mouse move over the frame.
    if (Has_Flag(this, window, FLAG_SELECTED)) return 0;
    Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_SELECTED);
  }
  Fct_Update(UPDATE_SELECTION_2D, window, nullptr, nullptr);
  Fct_Redraw(mask, window, nullptr, nullptr);
  return 1;
}
