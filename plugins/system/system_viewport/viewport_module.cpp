// The window layout module: the image windows of the model inside the
// host's image area, their split bars and borders, and the pointer work on
// both. The "Window" word lives in viewport_script.cpp.
#include <algorithm>
#include <cstdint>

#include "core/model/broadcast.h"
#include "core/model/shared_word.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "platform/window/win_input.h"
#include "plugins/common/module_entries.h"
#include "plugins/system/system_viewport/viewport_state.h"
#include "plugins/system/system_viewport/viewport_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/tools.h"

using namespace viewport;

namespace {

char* Var_Names[Var_Nb];
// Set by the first Ima_Create and cleared by Exit, so the windows are made once for each life of
// the module.
bool Created = false;

constexpr int Button_Held = 0x1;

// Packs red into the lowest byte, then green, then blue, masking each to 8 bits. The green of the
// current window, 96/192/96, gives 0x60C060.
std::uint32_t Pack(const Colors& c) {
  return std::uint32_t(c.R & 0xFF) | (std::uint32_t(c.G & 0xFF) << 8) | (std::uint32_t(c.B & 0xFF) << 16);
}

// Which bars lie under the area point (x, y), y counted from the top.
void Bars_At(int x, int y, bool* vert, bool* horiz) {
  // split_horiz counts from the bottom and y from the top, so the value is flipped first: in an
  // area 600 high, a split of 200 lies at y 400. The near edge belongs to the bar and the far edge
  // does not. Where the bars cross, both results are true.
  const int line_y = V.ima_dim_y - V.split_horiz;
  *vert = x >= V.split_vert - Bar_Thick / 2 && x < V.split_vert + Bar_Thick / 2;
  *horiz = y >= line_y - Bar_Thick / 2 && y < line_y + Bar_Thick / 2;
}

// Both edges count as inside, so a point at X + W still hits.
bool In(const Tools& t, int x, int y) { return x >= t.X && x <= t.X + t.W && y >= t.Y && y <= t.Y + t.H; }

// The area point in widget coordinates of a window's frame (y up).
int Frame_Y(const Vorlan_Window* w, int y) { return w->Frame_Box.H - 1 - y; }

// Sets the cursor on each motion, then moves the bars if a drag is under way. It returns 1 only
// when a bar was moved.
int Area_Motion(int flags, int x, int y) {
  // Remembered so that Ima_Leave knows there is something to refresh.
  A.over = true;
  bool vert = false, horiz = false;
  Bars_At(x, y, &vert, &horiz);
  if (vert && horiz)
    (void)Win_Set_Cursor(Win_Cursor::Size_All);
  else if (vert)
    (void)Win_Set_Cursor(Win_Cursor::Size_WE);
  else if (horiz)
    (void)Win_Set_Cursor(Win_Cursor::Size_NS);
  // A drag needs both the button still down and a bar caught earlier by Area_Click; moving over a
  // bar with the button held is not enough.
  if ((flags & Button_Held) == 0 || !(A.drag_vert || A.drag_horiz)) return 0;
  // The inner max keeps the upper limit from falling below 0, because std::clamp is undefined when
  // its limits are reversed.
  if (A.drag_vert) V.split_vert = std::clamp(x, 0, std::max(V.ima_dim_x, 0));
  // Turns y from the top into a height from the bottom. In an area 600 high, y 450 gives 150, and
  // a pointer dragged above the area gives 600.
  if (A.drag_horiz) V.split_horiz = std::clamp(V.ima_dim_y - std::max(y, 0), 0, std::max(V.ima_dim_y, 0));
  Split_Apply();
  return 1;
}

// Nonzero flags mean a press, which records the bars under the pointer; at the crossing both are
// caught and move together. Zero means the release, which ends the drag.
int Area_Click(int flags, int x, int y) {
  if (flags != 0) {
    Bars_At(x, y, &A.drag_vert, &A.drag_horiz);
    return 1;
  }
  // The broadcast update and redraw wait for the release; during the drag Area_Motion just calls
  // Split_Apply.
  if (A.drag_vert || A.drag_horiz) {
    (void)Fct_Update(UPDATE_CONTENT | UPDATE_LAYOUT, nullptr, nullptr, nullptr);
    (void)Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
  }
  A.drag_vert = A.drag_horiz = false;
  return 1;
}

// Finds the slider under a point, or null. The sliders use y counted upwards, so y is flipped
// first: in a frame 100 high, y 0 becomes 99. A slider with flag 0x20 is passed over, and the
// horizontal one wins if both contain the point. The result points into the window and is not
// owned by the caller.
Valuators* Slider_At(Vorlan_Window* w, int x, int y) {
  const int fy = Frame_Y(w, y);
  if ((w->Scroll_H.Flags & 0x20) == 0 && In(w->Scroll_H, x, fy)) return &w->Scroll_H;
  if ((w->Scroll_V.Flags & 0x20) == 0 && In(w->Scroll_V, x, fy)) return &w->Scroll_V;
  return nullptr;
}

// The window an event names: the host's match, else ours by handle.
Vorlan_Window* Target(Win_Handle window, Vorlan_Window* view) {
  // A view supplied by the caller is used as it is. The area's own handle is excluded before the
  // search by handle, so it yields null.
  if (view != nullptr) return view;
  return window == A.window ? nullptr : Window_Of(window);
}

bool Is_Area(Win_Handle window, Vorlan_Window* view) { return view == nullptr && window == A.window; }

void Draw_Window(Vorlan_Window* w) {
  // These bits are cleared before the state test, so a window that is off does not keep them
  // pending.
  Shared_Clear_Bits(&w->Redraw, 0x10ull | 0x200000000ull);
  if (w->State == 0) return;
  // Green marks the current window and grey the others; the same colour goes to the frame and both
  // sliders.
  Colors border;
  if (w == V.cur) {
    border.R = 96, border.G = 192, border.B = 96;
  } else {
    border.R = border.G = border.B = 170;
  }
  w->Frame_Box.Color = border;
  w->Scroll_H.Color = border;
  w->Scroll_V.Color = border;
  // A 3D window gets its frame drawn and nothing else here: no border fill, image box or sliders.
  if (w->Class_A_Get() == WINDOW_MODE_3D) {
    w->Frame_Box.Draw();
    return;
  }
  {
    // The inner block ends the bracket's lifetime before the widgets below draw themselves.
    Z_Bracket bracket(w->Window_Handle);
    if (bracket.ok()) {
      const Boxs& f = w->Frame_Box;
      const Boxs& in = w->Image_Box;
      const int b = f.Border_Width();
      const std::uint32_t color = Pack(border);
      // The fill covers the ring between the frame, less its border, and the image box. With X 0,
      // W 100 and a border of 2 it runs from 2 to 98. The bottom and top strips take the full
      // width and the side strips just the image height, so the four do not overlap.
      const int fx0 = f.X + b, fy0 = f.Y + b, fx1 = f.X + f.W - b, fy1 = f.Y + f.H - b;
      const int ix0 = in.X, iy0 = in.Y, ix1 = in.X + in.W, iy1 = in.Y + in.H;
      (void)Z_Fill_Color(fx0, fy0, fx1, iy0, color);  // bottom
      (void)Z_Fill_Color(fx0, iy1, fx1, fy1, color);  // top
      (void)Z_Fill_Color(fx0, iy0, ix0, iy1, color);  // left
      (void)Z_Fill_Color(ix1, iy0, fx1, iy1, color);  // right
    }
  }
  w->Frame_Box.Draw();
  w->Image_Box.Draw();
  w->Scroll_H.Draw();
  w->Scroll_V.Draw();
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(viewport_texts)
VORLAN_MODULE_SORT_ENTRY(viewport_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", viewport_texts::Trace_Init);
  (void)Script_Read_Text(viewport_texts::Space_Binding);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", viewport_texts::Trace_Exit);
  Windows_Destroy();
  Reset();
  // Lets a later Ima_Create build the windows again.
  Created = false;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Create(Win_Handle area, Vorlan_Window* view, int, int) {
  // Later calls, and calls that name a view, return 1 without making anything. The flag is set
  // before Windows_Create, so a call that arrives while the windows are being made also stops
  // here.
  if (Created || view != nullptr) return 1;
  Created = true;
  return Windows_Create(area);
}

// Tells three handles apart: the area resizes the whole layout, a window's frame handle resizes
// its frame box, and its drawing handle just records the image size.
VORLAN_PLUGIN_ENTRY int Ima_Resize(Win_Handle window, Vorlan_Window* view, int width, int height) {
  if (Is_Area(window, view)) {
    Area_Resize(width, height);
    return 1;
  }
  Vorlan_Window* w = Target(window, view);
  if (w == nullptr) return 1;
  if (window == w->Window_Handle) {
    Outer_Set(w, width, height);
    // The frame box is measured in its own window, so its origin is 0 wherever the window stands.
    w->Frame_Box.X = 0;
    w->Frame_Box.Y = 0;
    w->Frame_Box.W = static_cast<short>(width);
    w->Frame_Box.H = static_cast<short>(height);
    (void)Fct_Update(UPDATE_LAYOUT | UPDATE_CONTENT, w, nullptr, nullptr);
  } else if (window == w->Draw_Handle) {
    // Negative sizes become 0 before the cast, since -1 would turn into 65535 in 16 bits.
    w->Image_W = static_cast<std::uint16_t>(std::max(width, 0));
    w->Image_H = static_cast<std::uint16_t>(std::max(height, 0));
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle window, Vorlan_Window* view, int flags, int x, int y) {
  // Above Mode_Split the bars are not drawn, so a click on the area is not treated as a grab.
  if (Is_Area(window, view)) return V.split_mode > Mode_Split ? 0 : Area_Click(flags, x, y);
  Vorlan_Window* w = Target(window, view);
  // Sliders belong to the 2D windows, and a release (flags 0) is ignored.
  if (w == nullptr || w->Class_A_Get() == WINDOW_MODE_3D || flags == 0) return 0;
  Valuators* slider = Slider_At(w, x, y);
  if (slider == nullptr) return 0;
  // The value is read back from the slider only if Select reports a hit; the refresh is requested
  // either way.
  if (slider->Select(flags) != 0) slider->Value = slider->Read();
  (void)Fct_Update(UPDATE_REFRESH, w, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle window, Vorlan_Window* view, int flags, int x, int y) {
  if (Is_Area(window, view)) return V.split_mode > Mode_Split ? 0 : Area_Motion(flags, x, y);
  Vorlan_Window* w = Target(window, view);
  if (w == nullptr || w->Class_A_Get() == WINDOW_MODE_3D) return 0;
  Valuators* slider = Slider_At(w, x, y);
  if (slider == nullptr) return 0;
  // Unlike a click, motion passes its flags on even when they are 0.
  if (slider->Select(flags) != 0) slider->Value = slider->Read();
  (void)Fct_Update(UPDATE_REFRESH, w, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle window, Vorlan_Window* view, int clicks, int x, int y) {
  if (Is_Area(window, view)) return 1;
  Vorlan_Window* w = Target(window, view);
  // Only the frame's own handle scrolls a slider; a wheel event from the drawing handle returns 0.
  if (w == nullptr || w->Class_A_Get() == WINDOW_MODE_3D || window != w->Window_Handle) return 0;
  Valuators* slider = Slider_At(w, x, y);
  if (slider == nullptr) return 0;
  (void)slider->Scroll(-clicks);
  (void)Fct_Update(UPDATE_REFRESH, w, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Key(Win_Handle, Vorlan_Window*, int key, int, int) {
  Error_Fct(hwnd, Level_Trace, "in Tool Window: Ima_Key(%d)", key);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ima_Leave() {
  // Acts once after the pointer has moved over the area; further calls do nothing until
  // Area_Motion sets the flag again.
  if (A.over) {
    (void)Fct_Update(UPDATE_FRAME_OVER, nullptr, nullptr, nullptr);
    (void)Fct_Redraw(DRAW_OVERLAY, nullptr, nullptr, nullptr);
    A.over = false;
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return DRAW_GENERAL.Nth(1) | DRAW_WINDOW.Nth(1) | DRAW_3D_SETUP.Nth(1); }

// A null view means the area behind the windows: black when the layout is floating or free,
// otherwise the two split bars.
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t, Vorlan_Window* view, int) {
  if (view == nullptr) {
    if (A.window == nullptr) return 1;
    if (V.split_mode > Mode_Split) {
      Z_Bracket bracket(A.window);
      if (bracket.ok()) (void)Z_Fill_Color(0, 0, V.ima_dim_x, V.ima_dim_y, Tools_Color_Black);
    } else {
      A.bar_horiz.Draw();
      A.bar_vert.Draw();
    }
    return 1;
  }
  if (Window_Is_Code(view)) return 1;
  // Draws the view only if it occupies one of the slots and has redraw bits pending.
  for (int i = 0; i < WINDOW_SLOTS; ++i)
    if (V.pt[i] == view && Shared_Load(&view->Redraw) != 0) Draw_Window(view);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return UPDATE_LAYOUT | UPDATE_REFRESH | UPDATE_CONTENT | UPDATE_PANELS; }

// Takes from each window's pending word the bits that are also in the mask. The layout runs before
// the refresh, so Window_Refresh sees the new frame geometry.
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t mask) {
  for (int i = 0; i < WINDOW_SLOTS; ++i) {
    Vorlan_Window* w = V.pt[i];
    if (w == nullptr) continue;
    const std::uint64_t word = Shared_Load(&w->Update_A) & mask;
    if ((word & UPDATE_LAYOUT) != 0) Frame_Layout(w);
    if ((word & (UPDATE_REFRESH | UPDATE_CONTENT)) != 0) Window_Refresh(w, word);
  }
  // The split is applied after the loop, and not until the area has been sized.
  if ((mask & UPDATE_LAYOUT) != 0 && A.sized) Split_Apply();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(Vars, Var_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(Vars, Var_Nb, name, count, type, callback, Callbacks);
}
