/*
 * Keeps the script-visible window variables and lays out four image windows around a movable split
 * point. A resize of the area rescales that point, and the clamped result then places both bars
 * and moves the frame windows. The size reported for a frame is stored by slot; the frame layout
 * reads it to hide a window that is too small or to place its widgets and inner window. A refresh
 * fits the sliders to the content and clamps their values, for windows whose State is not 0. The
 * steps share the globals V and A instead of passing state along.
 */
#include "plugins/system/system_viewport/viewport_state.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/pen_touch.h"
#include "core/model/tree_2d.h"
#include "core/services/script_vars.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/system/system_viewport/viewport_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace viewport {

// Vars holds the addresses of these members, so V has to stay one static object; Reset assigns
// into it and the table remains valid.
Values V{};
Area A;

namespace {

// The outer size of each window's frame, as last reported by a resize.
struct Outer {
  int w = 0, h = 0;
};
// Indexed by Window_Slot. Outer_Set writes it and Frame_Layout reads it, so a new size has to be
// recorded before the layout runs.
Outer Outer_Size[WINDOW_SLOTS];

int On_Place() {
  (void)Fct_Update(UPDATE_FLOATING, nullptr, nullptr, nullptr);
  return 1;
}

// An $INTERFACE_* metric (a short), `fallback` while the interface module
// is missing.
int Metric(const char* name, int fallback) {
  // The variable is read as 16 bits; a wider type here would take in bytes beyond the short.
  const auto* value = static_cast<const std::int16_t*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  return value != nullptr ? *value : fallback;
}

void Trace(const char* format, int a, int b, int c, int d) {
  Error_Fct(hwnd, Level_Trace, format, a, b, c, d);
}

// The flag words passed in, 0x8000023 and 0xC000027, both contain 0x20, the bit that Hidden tests.
// A new flag word for a hidden slider must keep it.
void Slider_Hide(Valuators& slider, std::uint32_t flags) {
  slider.Flags = flags;
  slider.Value = 0.0f;
}

}  // namespace

using module_words::Var_Entry;

// Callbacks is matched to this table by index, so an entry added or moved here needs the same
// change there. The first nine entries, up to WINDOW_SPLIT_HORIZ, have no callback; the other 18
// run On_Place. The two arrays give the address of V.nb in place of a fixed count of 1.
const Var_Entry Vars[Var_Nb] = {
    {var_names::WINDOW_LIST, V.list, 0x4042, 0, &V.nb},
    {var_names::WINDOW_MAX, &V.max, 0x8042, 1},
    {var_names::WINDOW_NB, &V.nb, 0x8040, 1},
    {var_names::WINDOW_CUR, &V.cur, 0x2000, 1},
    {var_names::WINDOW_OVR, &V.ovr, 0x2000, 1},
    {var_names::WINDOW_PT, V.pt, 0x6000, 0, &V.nb},
    {var_names::WINDOW_SPLIT_MODE, &V.split_mode, 0x0040, 1},
    {var_names::WINDOW_SPLIT_VERT, &V.split_vert, 0x0040, 1},
    {var_names::WINDOW_SPLIT_HORIZ, &V.split_horiz, 0x0040, 1},
    {var_names::WINDOW_IMA_DIM_X, &V.ima_dim_x, 0x0040, 1},
    {var_names::WINDOW_IMA_DIM_Y, &V.ima_dim_y, 0x0040, 1},
    {var_names::WINDOW_MAIN_POS_X, &V.main_pos_x, 0x8040, 1},
    {var_names::WINDOW_MAIN_POS_Y, &V.main_pos_y, 0x8040, 1},
    {var_names::WINDOW_MAIN_DIM_X, &V.main_dim_x, 0x8040, 1},
    {var_names::WINDOW_MAIN_DIM_Y, &V.main_dim_y, 0x8040, 1},
    {var_names::WINDOW_TEXT_POS_X, &V.text_pos_x, 0x8040, 1},
    {var_names::WINDOW_TEXT_POS_Y, &V.text_pos_y, 0x8040, 1},
    {var_names::WINDOW_TEXT_DIM_X, &V.text_dim_x, 0x8040, 1},
    {var_names::WINDOW_TEXT_DIM_Y, &V.text_dim_y, 0x8040, 1},
    {var_names::WINDOW_TOOL_POS_X, &V.tool_pos_x, 0x8040, 1},
    {var_names::WINDOW_TOOL_POS_Y, &V.tool_pos_y, 0x8040, 1},
    {var_names::WINDOW_TOOL_DIM_X, &V.tool_dim_x, 0x8040, 1},
    {var_names::WINDOW_TOOL_DIM_Y, &V.tool_dim_y, 0x8040, 1},
    {var_names::WINDOW_MODE_POS_X, &V.mode_pos_x, 0x8040, 1},
    {var_names::WINDOW_MODE_POS_Y, &V.mode_pos_y, 0x8040, 1},
    {var_names::WINDOW_MODE_DIM_X, &V.mode_dim_x, 0x8040, 1},
    {var_names::WINDOW_MODE_DIM_Y, &V.mode_dim_y, 0x8040, 1},
};

// The area size and the places of the host's windows make the host place
// its windows again.
const Var_Callback Callbacks[Var_Nb] = {
    nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,
    &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place,
    &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place, &On_Place,
};

// Overwrites the pointers in V.pt without deleting what they point to, so Windows_Destroy has to
// run first when windows exist.
void Reset() {
  V = Values{};
  V.max = WINDOW_SLOTS;
  for (Outer& o : Outer_Size) o = Outer{};
  A.window = nullptr;
  A.sized = A.over = A.drag_vert = A.drag_horiz = false;
}

// Fills the slots in order and raises V.nb with each one. After a failed allocation it returns 0
// with the earlier windows still in V.pt, where Windows_Destroy finds them.
int Windows_Create(Win_Handle area) {
  A.window = area;
  const int base_id = Win_Get_Id(area);
  for (int i = 0; i < Windows_Made; ++i) {
    auto* w = new (std::nothrow) Vorlan_Window();
    if (w == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, viewport_texts::Source, viewport_texts::Var_Window_Pt, Windows_Made,
                   0);
      return 0;
    }
    // Slot 0 starts as the 3D window and the others in mode ONE; Frame_Layout branches on this
    // value.
    w->Class_A_Set(i == 0 ? WINDOW_MODE_3D : WINDOW_MODE_ONE);
    w->Class_B_Set(static_cast<std::uint16_t>(i));
    char title[32];
    std::snprintf(title, sizeof title, "Window %d", i + 1);
    // Slots 0 to 3 get the ids base_id + 1 to base_id + 4, and the inner window repeats the id of
    // its frame. The 1x1 size is a placeholder until the first layout.
    w->Window_Handle = Win_Create_Window("IMA", title, WS_CHILD | WS_VISIBLE, 0, 0, 0, 1, 1, area, base_id + i + 1,
                                         nullptr);
    Error_Fct(hwnd, Level_Trace, "--> Create \"IMA\" window \"%s\"", title);
    if (w->Window_Handle != nullptr) {
      w->Draw_Handle = Win_Create_Window("IMA", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 1, 1, w->Window_Handle,
                                         base_id + i + 1, nullptr);
      Error_Fct(hwnd, Level_Trace, "--> Create inner \"IMA\" window of \"%s\"", title);
      if (w->Draw_Handle != nullptr) Fct_RegisterTouchWindow(w->Draw_Handle);
    }
    w->Frame_Box.Init(w->Window_Handle);
    // Init would turn a black background into the kit's grey.
    const Colors background = w->Image_Box.Color;
    w->Image_Box.Init(w->Window_Handle);
    w->Image_Box.Color = background;
    w->Scroll_H.Init(w->Window_Handle);
    w->Scroll_V.Init(w->Window_Handle);
    (void)w->Scroll_H.Set_Name("X");
    (void)w->Scroll_V.Set_Name("Y");
    // Only the first window starts active. Frame_Layout sets State again from the size it finds.
    w->State = i == 0 ? 1 : 0;
    V.pt[i] = w;
    // Script ids count from 1 while slots count from 0, so slot 2 is listed as 3.
    V.list[i] = i + 1;
    V.nb = static_cast<std::uint32_t>(i + 1);
  }
  V.cur = V.pt[0];
  A.bar_horiz.Init(area);
  A.bar_vert.Init(area);
  return 1;
}

// Walks all slots, not just V.nb, and skips the empty ones, so a second call does nothing more.
void Windows_Destroy() {
  for (int i = 0; i < WINDOW_SLOTS; ++i) {
    Vorlan_Window* w = V.pt[i];
    if (w == nullptr) continue;
    // The handle may already be gone if the parent was destroyed first, hence the test. The inner
    // window is a child of this one and goes with it.
    if (w->Window_Handle != nullptr && Win_Is_Window(w->Window_Handle)) (void)Win_Destroy_Window(w->Window_Handle);
    delete w;
    V.pt[i] = nullptr;
    V.list[i] = 0;
  }
  V.nb = 0;
  V.cur = nullptr;
  V.ovr = nullptr;
}

Vorlan_Window* Window_Of(Win_Handle handle) {
  // Without this test a null handle would match a window whose own handle was never made.
  if (handle == nullptr) return nullptr;
  for (int i = 0; i < WINDOW_SLOTS; ++i)
    if (Vorlan_Window* w = V.pt[i]; w != nullptr && (w->Window_Handle == handle || w->Draw_Handle == handle))
      return w;
  return nullptr;
}

void Frame_Move(Vorlan_Window* w, int left, int top, int width, int height) {
  if (w == nullptr || w->Window_Handle == nullptr) return;
  // Split_Apply can ask for a negative size when the split point lies on an edge; such a pane
  // shrinks to nothing.
  width = std::max(width, 0);
  height = std::max(height, 0);
  // A move to the same place would bring another size message and another
  // layout pass.
  Win_Rect own, parent;
  // Window rectangles are in screen coordinates, so the parent's corner is subtracted before
  // comparing with left and top. If either rectangle cannot be read, the move goes ahead.
  if (Win_Get_Window_Rect(w->Window_Handle, &own) && Win_Get_Window_Rect(Win_Get_Parent(w->Window_Handle), &parent) &&
      own.left - parent.left == left && own.top - parent.top == top && own.Width() == width &&
      own.Height() == height)
    return;
  (void)Win_Move_Window(w->Window_Handle, left, top, width, height, 1);
}

void Split_Apply() {
  const int W = V.ima_dim_x, H = V.ima_dim_y;
  // The horizontal split stops at H - 1 but the vertical one may reach W. The inner max keeps the
  // upper bound at 0 or more for an area without size, as std::clamp needs.
  V.split_horiz = std::clamp(V.split_horiz, 0, std::max(H - 1, 0));
  V.split_vert = std::clamp(V.split_vert, 0, std::max(W, 0));
  const int Vx = V.split_vert, Hs = V.split_horiz;

  // Widget y counts from the bottom of the area.
  A.bar_horiz.X = -2;
  // Centres the bar on the split line: with Hs = 300 and a thickness of 8 it covers 296 to 304.
  A.bar_horiz.Y = static_cast<short>(Hs - Bar_Thick / 2);
  A.bar_horiz.W = static_cast<short>(W + 4);
  A.bar_horiz.H = Bar_Thick;
  A.bar_vert.X = static_cast<short>(Vx - Bar_Thick / 2);
  A.bar_vert.Y = -2;
  A.bar_vert.W = Bar_Thick;
  A.bar_vert.H = static_cast<short>(H + 4);
  if (A.window != nullptr) {
    A.bar_horiz.Init(A.window);
    A.bar_vert.Init(A.window);
    A.bar_horiz.Draw();
    A.bar_vert.Draw();
  }

  Trace(viewport_texts::Trace_Setup, W, H, Vx, Hs);
  const int B = BORDER;
  struct Place {
    int left, top, width, height;
  };
  // In slot order: lower right, lower left, upper right, upper left. Tops count downwards, so the
  // split line lies at H - Hs. With an 800x600 area and the split at (0, 599), slot 0 gets 799 - B
  // by 599 - B, and the other three have a width or height of -B, which Frame_Move raises to 0.
  const Place places[Windows_Made] = {
      {Vx + B + 1, H - Hs + B, W - Vx - B - 1, Hs - B},
      {0, H - Hs + B, Vx - B, Hs - B},
      {Vx + B + 1, 0, W - Vx - B - 1, H - Hs - B - 1},
      {0, 0, Vx - B, H - Hs - B - 1},
  };
  for (int i = 0; i < Windows_Made; ++i)
    Frame_Move(V.pt[i], places[i].left, places[i].top, places[i].width, places[i].height);
  (void)Fct_Redraw(DRAW_GENERAL.Nth(1) | DRAW_WINDOW.Nth(1), nullptr, nullptr, nullptr);
}

void Area_Resize(int width, int height) {
  // The old size is taken before it is overwritten, as the proportions below are relative to it.
  const int old_w = V.ima_dim_x, old_h = V.ima_dim_y;
  V.ima_dim_x = width;
  V.ima_dim_y = height;
  if (!A.sized) {
    V.split_vert = 0;
    V.split_horiz = height;
  } else {
    // Keep the proportions; an area that had no size keeps the point.
    if (old_h > 0) V.split_horiz = static_cast<int>(double(V.split_horiz + 1) / old_h * height);
    // The horizontal line above adds 1 to undo the clamp to H - 1: 599 of 600 resized to 900 gives
    // 900, which Split_Apply clamps to 899, so a full-height pane stays full. The vertical split
    // needs no such step: 400 of 800 resized to 1000 gives 500.
    if (old_w > 0) V.split_vert = static_cast<int>(double(V.split_vert) / old_w * width);
  }
  A.bar_horiz.W = static_cast<short>(width + 4);
  A.bar_vert.H = static_cast<short>(height + 4);
  Split_Apply();
  A.sized = true;
}

void Frame_Layout(Vorlan_Window* w) {
  if (w == nullptr) return;
  const int slot = Window_Slot(w);
  const int c = Metric(var_names::INTERFACE_CURSOR_DIM, 16);
  const int s = Metric(var_names::INTERFACE_SPACE_DIM, 6);
  const int ow = Outer_Size[slot].w, oh = Outer_Size[slot].h;
  // With the fallback metrics this is 16 + 18 + 8 = 42 pixels. A frame smaller than that in either
  // direction is hidden.
  const int least = c + 3 * s + 8;
  if (ow < least || oh < least) {
    w->Frame_Box.W = w->Frame_Box.H = 0;
    w->Image_Box.W = w->Image_Box.H = 0;
    Slider_Hide(w->Scroll_H, 0x8000023);
    Slider_Hide(w->Scroll_V, 0xC000027);
    if (w->Window_Handle != nullptr) {
      (void)Win_Enable_Window(w->Window_Handle, 0);
      (void)Win_Show_Window(w->Window_Handle, SW_HIDE);
    }
    // With State 0, Window_Refresh updates only the visibility until a later layout finds enough
    // room.
    w->State = 0;
    return;
  }
  w->Frame_Box.X = 0;
  w->Frame_Box.Y = 0;
  w->Frame_Box.W = static_cast<short>(ow);
  w->Frame_Box.H = static_cast<short>(oh);
  w->Frame_Box.Border = 3;
  // The widgets take their window, region and hit rectangle at Init, which
  // does nothing while they have no size: so again after every layout.
  w->Frame_Box.Init(w->Window_Handle);
  if (w->Class_A_Get() == WINDOW_MODE_3D) {
    Slider_Hide(w->Scroll_H, 0x8000023);
    Slider_Hide(w->Scroll_V, 0xC000027);
    if (w->Draw_Handle != nullptr) (void)Win_Move_Window(w->Draw_Handle, 4, 4, ow - 8, oh - 8, 1);
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, w, nullptr, nullptr);
  } else {
    // The image box sits above the horizontal slider and left of the vertical one. With ow = 200
    // and c = 16 it spans x 6 to 174, and the vertical slider 177 to 193.
    w->Image_Box.X = 6;
    w->Image_Box.Y = static_cast<short>(c + 9);
    w->Image_Box.W = static_cast<short>(ow - c - 16);
    w->Image_Box.H = static_cast<short>(oh - c - 16);
    w->Scroll_H.X = 6;
    w->Scroll_H.Y = 6;
    w->Scroll_H.W = static_cast<short>(ow - c - 16);
    w->Scroll_H.H = static_cast<short>(c);
    w->Scroll_V.X = static_cast<short>(ow - c - 7);
    w->Scroll_V.Y = static_cast<short>(c + 9);
    w->Scroll_V.W = static_cast<short>(c);
    w->Scroll_V.H = static_cast<short>(oh - c - 16);
    // Init would turn a black background into the kit's grey.
    const Colors background = w->Image_Box.Color;
    w->Image_Box.Init(w->Window_Handle);
    w->Image_Box.Color = background;
    w->Scroll_H.Init(w->Window_Handle);
    w->Scroll_V.Init(w->Window_Handle);
    if (w->Draw_Handle != nullptr) (void)Win_Move_Window(w->Draw_Handle, 10, 10, ow - c - 23, oh - c - 23, 1);
    (void)Fct_Redraw(DRAW_WINDOW.Nth(1) | DRAW_CLEAR | DRAW_DB_OPENGL.Nth(1), w, nullptr, nullptr);
  }
  if (w->Window_Handle != nullptr) {
    (void)Win_Enable_Window(w->Window_Handle, 1);
    (void)Win_Show_Window(w->Window_Handle, SW_SHOW);
    (void)Win_Raise_Window(w->Window_Handle);
  }
  w->State = 1;
}

namespace {

// The sliders follow the extent of what the window shows.
void Sliders_Adjust(Vorlan_Window* w) {
  Trace(viewport_texts::Trace_Adjust, w->Class_B_Get() + 1, 0, 0, 0);
  Vorlan_2D* root = view::Root();
  bool empty = root == nullptr;
  float cw = 0.0f, ch = 0.0f;
  if (!empty) {
    const Region_2D r = root->Inside_Get(w);
    empty = r.x_max < r.x_min || r.y_max < r.y_min;
    if (!empty) {
      // The maximum is the last coordinate used, so an x_max of 499 means a width of 500.
      cw = r.x_max + 1.0f;
      ch = r.y_max + 1.0f;
      if (cw < 0.0f || ch < 0.0f) return;
    }
  }
  const float iw = w->Image_W, ih = w->Image_H;
  const std::uint32_t h_before = w->Scroll_H.Flags, v_before = w->Scroll_V.Flags;
  if (empty || iw >= cw) {
    Slider_Hide(w->Scroll_H, 0x8000023);
  } else {
    w->Scroll_H.Flags = 0x8000000;
    w->Scroll_H.Range_Start = 0.0f;
    // Content 500 wide in a view of 168 gives a range from 0 to 333.5.
    w->Scroll_H.Range_End = cw - iw + 1.5f;
    w->Scroll_H.Larg_Adjust(iw, cw);
  }
  if (empty || ih >= ch) {
    Slider_Hide(w->Scroll_V, 0xC000027);
  } else {
    // The Y slider runs descending (its start is the upper bound), so that
    // the value 0, the top of the content, puts the thumb at the top.
    w->Scroll_V.Flags = 0xC000004;
    w->Scroll_V.Range_Start = ch - ih + 1.5f;
    w->Scroll_V.Range_End = 0.0f;
    w->Scroll_V.Larg_Adjust(ih, ch);
  }
  if (h_before != w->Scroll_H.Flags || v_before != w->Scroll_V.Flags) (void)Fct_Redraw(DRAW_GENERAL.Nth(0) | DRAW_GENERAL.Nth(1), w, nullptr, nullptr);
}

bool Hidden(const Valuators& slider) { return (slider.Flags & 0x20) != 0; }

void Value_Clamp(Valuators& slider) {
  if (Hidden(slider)) {
    slider.Value = 0.0f;
    return;
  }
  // The two sliders keep their upper bound at opposite ends, so the larger end is taken. Including
  // 0 stops the bound from falling below the lower limit.
  const float most = std::max({slider.Range_Start, slider.Range_End, 0.0f});
  slider.Value = std::clamp(slider.Value, 0.0f, most);
}

}  // namespace

void Window_Refresh(Vorlan_Window* w, std::uint64_t mask) {
  if (w == nullptr) return;
  if (w->State == 0) {
    Database_2D_Visibility_Set(w);
    return;
  }
  w->Scroll_H.Color = Background(w);
  w->Scroll_V.Color = Background(w);
  Database_2D_Resize(w);
  // Has to come before the clamps, which use the ranges and flags set here. Without UPDATE_CONTENT
  // the values are clamped to the earlier ranges.
  if ((mask & UPDATE_CONTENT) != 0) Sliders_Adjust(w);
  Value_Clamp(w->Scroll_H);
  Value_Clamp(w->Scroll_V);
  Database_2D_Visibility_Set(w);
  (void)Fct_Redraw(REDRAW_2D_WINDOWS, w, nullptr, nullptr);
}

void Outer_Set(Vorlan_Window* w, int width, int height) {
  const int slot = Window_Slot(w);
  Outer_Size[slot] = Outer{width, height};
}

}  // namespace viewport
