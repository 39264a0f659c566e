/*
 * Places the menu bar, the image area and the column of text, mode and tool windows, and fits the
 * panels inside them. Main_Tool_Place gathers the interface sizes, the open tools and the present
 * window rectangles into a Placement_Input, lets Main_Column_Rects turn that into three rectangles
 * and moves the windows there. The fitting functions then work inside one window, measuring panels
 * with the same Panel_Height, so that column and contents agree. Was_Floating and Warn_Armed carry
 * over from one placement to the next, and Last_W and Last_H keep the last frame size.
 */
#include "host/windows/window_placement.h"

#include <algorithm>
#include <new>

#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "host/windows/window_set.h"
#include "host/windows/windows_texts.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_window.h"
#include "support/utilcore/messages.h"

std::uint16_t Tool_Nb = 0;
std::uint16_t* Tool_Category = nullptr;
std::uint16_t* Tool_Index = nullptr;
std::int16_t* Tool_Window = nullptr;
std::uint8_t* Tool_Available = nullptr;
std::uint16_t* Tool_Order = nullptr;

namespace {

// The floating state at the last completed Main_Tool_Place. It tells a first floating placement,
// built from the main window, from a later one that keeps the windows where they are.
bool Was_Floating = false;
bool Warn_Armed = true;
int Last_W = 0, Last_H = 0;

Win_Rect Rect_Of(int x, int y, int w, int h) { return Win_Rect{x, y, x + w, y + h}; }

// Entries of Main_Windows stay NULL until their window is created, so a layout run before that
// skips them here.
void Move(Win_Handle window, const Win_Rect& r) {
  if (window != nullptr) (void)Win_Move_Window(window, r.left, r.top, r.Width(), r.Height(), 1);
}

Win_Rect Window_Rect(Win_Handle window) {
  Win_Rect r;
  if (window != nullptr) (void)Win_Get_Window_Rect(window, &r);
  return r;
}

// The module record of a module word (category << 16 | index), NULL when none.
Module_Functions* Module_Of(std::uint32_t word) {
  // For 0x00020005 this gives category 2, index 5. Both are checked against the tables before
  // anything is read, and bits above 24 are ignored.
  unsigned category = (word >> 16) & 0xFF, index = word & 0xFFFF;
  if (category >= Module_Table_Nb || index >= Module_Vorlan_Nb[category]) return nullptr;
  return Module_Vorlan_Pt[category] ? Module_Vorlan_Pt[category][index] : nullptr;
}

// The height is what Ctrl_Register returns for a null argument. A missing module or a module
// without that function counts as height 0 and takes no room.
int Panel_Height(const Module_Functions* module) {
  return module && module->Ctrl_Register ? module->Ctrl_Register(nullptr) : 0;
}

Module_Functions* Tool_Module(int t) {
  if (!Tool_Category || !Tool_Index) return nullptr;
  // Held as unsigned so that the shift by 16 is not done in int, where a large 16-bit value would
  // overflow. The caller keeps t below Tool_Nb.
  unsigned category = Tool_Category[t];
  return Module_Of(category << 16 | Tool_Index[t]);
}

// The open, available tools in stacking order.
std::vector<Placement_Tool> Open_Tools() {
  std::vector<Placement_Tool> tools;
  if (!Tool_Order || !Tool_Available) return tools;
  // Counting from 1 leaves out closed tools (order 0). Tools sharing an order come out by index,
  // and an unavailable tool leaves a gap, so the first entry need not have order 1.
  for (int k = 1; k <= Tool_Nb; ++k)
    for (int t = 0; t < Tool_Nb; ++t)
      if (Tool_Order[t] == k && Tool_Available[t]) tools.push_back({k, Panel_Height(Tool_Module(t))});
  return tools;
}

Vorlan_Window* Current_Window() {
  auto** cur = static_cast<Vorlan_Window**>(Model_Variable_Address(var_names::WINDOW_CUR));
  return cur ? *cur : nullptr;
}

}  // namespace

Placement_Metrics Main_Placement_Metrics() {
  Placement_Metrics m;
  // With a frame of 4 and a small caption of 17, fy is 8 and b is 17 + 16 = 33.
  m.fx = Win_System_Metric(SM_CXFRAME) + 4;
  m.fy = Win_System_Metric(SM_CYFRAME) + 4;
  m.cap = Win_System_Metric(SM_CYCAPTION);
  m.b = Win_System_Metric(SM_CYSMCAPTION) + 2 * m.fy;
  m.screen_h = Win_System_Metric(SM_CYSCREEN);
  return m;
}

Placement_Result Main_Column_Rects(const Placement_Input& in, const Placement_Metrics& m, bool* warn_armed) {
  Placement_Result out;
  const Win_Rect& R = in.main;
  // Floating windows are limited by the screen alone. Docked, the text window's T and the mode
  // panel's hm are set aside first: a main window from 0 to 1000 with T 150, M 26, fy 8, cap 22
  // and hm 200 leaves 586 for tools.
  int room = in.floating ? m.screen_h - 2 * m.fy - m.cap
                         : R.bottom - in.T - in.M - 2 * m.fy - R.top - m.cap - in.hm;
  for (const Placement_Tool& t : in.tools) {
    // A tool that does not fit is passed over and lower ones are still tried. With room 586 and
    // heights 300, 400, 200, the first leaves 286, the second is skipped, the third leaves 86, and
    // ht is 500.
    if (t.height < room) {
      room -= t.height;
      out.ht += t.height;
      if (t.order == 1) *warn_armed = true;
    } else if (t.order == 1 && *warn_armed) {
      out.warn_top = true;
      *warn_armed = false;
    }
  }
  const int W = in.W, hm = in.hm, ht = out.ht;
  const int x = R.right - W - m.fx;
  // Where an empty docked mode or tool window is put, with height 0: just above the main window's
  // bottom edge.
  const int parked = R.bottom - m.fy - m.b - 5;
  if (!in.floating) {
    // The text window absorbs the room the tools left. In the example it runs from 56 to 56 + 150
    // + 86 = 292, the mode panel to 492 and the tools to 992, which is the bottom less fy.
    out.text = Rect_Of(x, R.top + in.M + m.fy + m.cap, W, in.T + room);
    out.mode = hm ? Rect_Of(x, out.text.bottom, W, hm) : Rect_Of(x, parked, W, 0);
    // The tools go right below the mode panel's room, which is none without
    // a mode panel: the room the text window left them ends at the main
    // window's bottom. Put below the parked mode window instead, they ran
    // past that bottom by most of their height.
    out.tool = ht ? Rect_Of(x, out.text.bottom + hm, W, ht) : Rect_Of(x, parked, W, 0);
  } else if (in.was_floating) {
    // Already floating: positions stay, and so do widths and a text height above the minimum. The
    // mode and tool heights follow their contents exactly, with b added because these rectangles
    // include frame and caption.
    out.text = Rect_Of(in.text.left, in.text.top, std::max(W, in.text.Width()), std::max(in.text.Height(), in.T + m.b));
    out.mode = Rect_Of(in.mode.left, in.mode.top, std::max(W, in.mode.Width()), hm + m.b);
    out.tool = Rect_Of(in.tool.left, in.tool.top, std::max(W, in.tool.Width()), ht + m.b);
  } else {
    const int t0 = R.top + in.M + m.fy + m.cap;
    int tool_h = ht + m.b, mode_h = hm + m.b;
    out.tool = Rect_Of(x, std::max(R.bottom - m.fy - tool_h - 5, t0), W, tool_h);
    out.mode = Rect_Of(x, std::max(out.tool.top - mode_h - 2, t0), W, mode_h);
    // The 14 covers the gaps of 5, 2 and 2 and leaves 5 at the top. With bottom 1000, fy 8, t0 56,
    // tool_h 333 and mode_h 233 the text gets 356 and starts at 61. When space is short, the
    // limits at T and t0 let the windows overlap rather than leave the top.
    int text_h = std::max(R.bottom - m.fy - t0 - tool_h - mode_h - 14, in.T);
    out.text = Rect_Of(x, std::max(out.mode.top - text_h - 2, t0), W, text_h);
  }
  return out;
}

void Main_Place_Frame(int* width_io, int* height_io) {
  int& width = *width_io;
  int& height = *height_io;
  // One zero is enough to replace both values, and the caller gets the remembered size back
  // through the pointers.
  if (width == 0 || height == 0) {
    width = Last_W;
    height = Last_H;
  } else {
    Last_W = width;
    Last_H = height;
  }
  const int M = Main_Interface_Short(var_names::INTERFACE_MENU_HEIGHT, Main_Menu_Height_Default);
  const int W = Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, Main_Tool_Width_Default);
  Move(Main_Windows.menu, Rect_Of(0, 0, width, M));
  // Docked, the image area leaves the column free: 1200 x 800 with W 350 and M 26 gives 849 x 774
  // at (0, 26).
  Move(Main_Windows.ima, Rect_Of(0, M, Main_Floating() ? width - 1 : width - W - 1, height - M));
}

int Main_Tool_Place() {
  Error_Fct(nullptr, Level_Trace_6, windows_texts::In_Main_Tool_Place);
  Vorlan_Window* cur = Current_Window();
  if (cur == nullptr) return 0;
  Vorlan_Module_Cur = cur->Module_Get();
  if (((Vorlan_Module_Cur >> 16) & 0xFF) == 0xFF) return 0;
  Placement_Input in;
  in.floating = Main_Floating();
  in.was_floating = Was_Floating;
  in.W = Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, 0);
  in.T = Main_Interface_Short(var_names::INTERFACE_TEXT_HEIGHT, 0);
  in.M = Main_Interface_Short(var_names::INTERFACE_MENU_HEIGHT, Main_Menu_Height_Default);
  in.main = Window_Rect(hwnd);
  // Index 0xFFFF stands for no module within the category: the column is still placed, with no
  // room for a mode panel. Category 0xFF has already returned above.
  in.hm = (Vorlan_Module_Cur & 0xFFFF) == 0xFFFF ? 0 : Panel_Height(Module_Of(Vorlan_Module_Cur));
  in.tools = Open_Tools();
  in.text = Window_Rect(Main_Windows.text);
  in.mode = Window_Rect(Main_Windows.mode);
  in.tool = Window_Rect(Main_Windows.tool);
  Placement_Result out = Main_Column_Rects(in, Main_Placement_Metrics(), &Warn_Armed);
  if (out.warn_top)
    for (const char* line : windows_texts::Tool_Not_Shown) Error_Fct(hwnd, Level_Warning, "%s", line);
  Move(Main_Windows.text, out.text);
  Move(Main_Windows.mode, out.mode);
  Move(Main_Windows.tool, out.tool);
  // Set only once the windows have moved, because the early returns above must not make the next
  // floating placement look like a repeated one.
  Was_Floating = in.floating;
  return 1;
}

int Main_Window_Positions() {
  if (!Main_Floating()) return 1;
  auto var = [](const char* name) {
    auto* v = static_cast<std::int32_t*>(Model_Variable_Address(name));
    return v ? *v : 0;
  };
  int w = var(var_names::WINDOW_MAIN_DIM_X), h = var(var_names::WINDOW_MAIN_DIM_Y);
  // With both stored sizes 0 or unregistered, the main window is left alone instead of shrinking
  // to nothing.
  if (hwnd != nullptr && (w != 0 || h != 0))
    (void)Win_Move_Window(hwnd, var(var_names::WINDOW_MAIN_POS_X), var(var_names::WINDOW_MAIN_POS_Y), w, h, 1);
  struct Stored {
    Win_Handle window;
    const char *x, *y, *w;
  } const stored[] = {
      {Main_Windows.text, var_names::WINDOW_TEXT_POS_X, var_names::WINDOW_TEXT_POS_Y, var_names::WINDOW_TEXT_DIM_X},
      {Main_Windows.mode, var_names::WINDOW_MODE_POS_X, var_names::WINDOW_MODE_POS_Y, var_names::WINDOW_MODE_DIM_X},
      {Main_Windows.tool, var_names::WINDOW_TOOL_POS_X, var_names::WINDOW_TOOL_POS_Y, var_names::WINDOW_TOOL_DIM_X},
  };
  // No height is stored for these three, so each keeps its present one.
  for (const Stored& s : stored)
    if (s.window != nullptr)
      (void)Win_Move_Window(s.window, var(s.x), var(s.y), var(s.w), Window_Rect(s.window).Height(), 1);
  return 1;
}

int Main_Mode_Fit(int width, int height) {
  (void)height;
  Vorlan_Window* cur = Current_Window();
  Vorlan_Module_Cur = cur ? cur->Module_Get() : 0;
  int h = Panel_Height(Module_Of(Vorlan_Module_Cur));
  const int W = Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, 0);
  const int frame_x = Win_System_Metric(SM_CXFRAME), frame_y = Win_System_Metric(SM_CYFRAME);
  if (Main_Floating() && Main_Windows.mode != nullptr) {
    Win_Rect r = Window_Rect(Main_Windows.mode);
    // A floating window is first widened to at least W, then the frame is taken off again to get
    // the panel's width. Docked, the width passed in is used as it is.
    width = std::max(W, r.Width());
    (void)Win_Move_Window(Main_Windows.mode, r.left, r.top, width,
                          h + Win_System_Metric(SM_CYSMCAPTION) + 2 * frame_y + 8, 1);
    width -= 2 * frame_x + 8;
  }
  unsigned category = (Vorlan_Module_Cur >> 16) & 0xFF, index = Vorlan_Module_Cur & 0xFFFF;
  if (category < Module_Table_Nb && Main_Windows.mode_panels[category] != nullptr &&
      index < Module_Vorlan_Nb[category])
    Move(Main_Windows.mode_panels[category][index], Rect_Of(0, 0, width, h));
  return 1;
}

int Main_Text_Fit(int width, int height) {
  (void)width;
  (void)height;
  if (!Main_Floating() || Main_Windows.text == nullptr) return 1;
  const Placement_Metrics m = Main_Placement_Metrics();
  const int W = Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, 0);
  const int T = Main_Interface_Short(var_names::INTERFACE_TEXT_HEIGHT, 0);
  Win_Rect r = Window_Rect(Main_Windows.text);
  int w = std::max(W, r.Width()), h = std::max(r.Height(), T + m.b);
  // Moves only when a side has to grow, so a call on a window that is large enough changes
  // nothing.
  if (w != r.Width() || h != r.Height()) (void)Win_Move_Window(Main_Windows.text, r.left, r.top, w, h, 1);
  return 1;
}

int Main_Tool_Layout(int width, int height) {
  const bool floating = Main_Floating();
  const int W = Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, 0);
  const int frame_x = Win_System_Metric(SM_CXFRAME), frame_y = Win_System_Metric(SM_CYFRAME);
  Win_Rect r = Window_Rect(Main_Windows.tool);
  if (floating) width = std::max(W, r.Width()) - 2 * frame_x - 8;
  if (Tool_Nb == 0 || !Tool_Order || !Tool_Available || !Tool_Window) return 1;
  bool* placed = new (std::nothrow) bool[Tool_Nb]();
  if (placed == nullptr) {
    Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_New, __LINE__, "main_win_tool");
    return 0;
  }
  auto open_show = [](Module_Functions* module) {
    if (module == nullptr) return;
    if (module->Ctrl_Query && module->Ctrl_Query() == 0 && module->Ctrl_Open) (void)module->Ctrl_Open(0);
    if (module->Ctrl_Show) (void)module->Ctrl_Show();
  };
  int y = 0, room = height;
  for (int k = 1; k <= Tool_Nb; ++k)
    for (int t = 0; t < Tool_Nb; ++t) {
      if (Tool_Order[t] != k || !Tool_Available[t]) continue;
      Module_Functions* module = Tool_Module(t);
      int h = Panel_Height(module);
      // A tool exactly as high as the room must fit here, unlike in Main_Column_Rects. For heights
      // 300, 400, 200 the window got 500: after the first, 200 is left, the second is skipped and
      // the third fills it.
      if (room < h) continue;
      placed[t] = true;
      int slot = Tool_Window[t];
      if (slot >= 0 && slot < Main_Windows.tool_panel_nb) Move(Main_Windows.tool_panels[slot], Rect_Of(0, y, width, h));
      open_show(module);
      room -= h;
      y += h;
    }
  // This second pass hides every tool not placed, whether closed, unavailable or too high, so that
  // no panel stays over the new stack.
  for (int t = 0; t < Tool_Nb; ++t) {
    Module_Functions* module = Tool_Module(t);
    if (placed[t])
      open_show(module);
    else if (module && module->Ctrl_Hide)
      (void)module->Ctrl_Hide();
  }
  delete[] placed;
  // height - room is the sum of the placed panels, so the floating window closes up around them.
  if (floating && Main_Windows.tool != nullptr)
    (void)Win_Move_Window(Main_Windows.tool, r.left, r.top, std::max(W, r.Width()),
                          (height - room) + Win_System_Metric(SM_CYSMCAPTION) + 2 * frame_y + 8, 1);
  return 1;
}

void Main_Placement_Reset() {
  // The next floating placement starts from the main window again instead of keeping the windows'
  // positions.
  Was_Floating = false;
  Warn_Armed = true;
  Last_W = Last_H = 0;
}
