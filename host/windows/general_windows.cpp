/*
 * Creates, restyles, lays out and forgets the windows in and around the main window, and handles
 * the messages of the image, mode and tool windows. Main_Create_General_Windows makes the frame
 * windows first and the module panels second, since a panel needs its parent's handle. Handles are
 * shared through Main_Windows, and Control_Id carries the next window id from one creation step to
 * the next. Moves, resizes and style changes of the main window end in Main_Place_Windows, which
 * does the actual layout. Main_General_Windows_Forget empties the shared state so that creation
 * can start over.
 */
#include "host/windows/general_windows.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/model/model_variables.h"
#include "core/model/module_tables.h"
#include "core/services/progress_strip.h"
#include "core/view/cine_loop.h"
#include "host/input/input_routing.h"
#include "host/windows/menu_bar.h"
#include "host/windows/menu_tools.h"
#include "host/windows/windows_texts.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/plugin_contract.h"
#include "host/plugins/plugin_host.h"
#include "host/windows/text_window.h"
#include "host/windows/window_placement.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"


namespace {

constexpr long Grey_Brush = 0x00C0C0C0;
// Next window id, advanced in creation order: image area 100, menu bar 1100, tool panels from
// 1110, the first mode category from 2110 and each further category 10000 higher. Panels within a
// group are 2 apart.
int Control_Id = 100;

void Trace(int level, const char* text) { Error_Fct(hwnd, level, "%s", text); }

// The styles carry no WS_CHILD, so `hwnd` is the owner, not a parent, and `r` is in screen
// coordinates. A null answer is stored as it is, and the next Main_Create_Window_RGB tries that
// window again.
Win_Handle Create_Control(const char* cls, const char* title, const Win_Rect& r, bool floating) {
  std::uint32_t style = 0, ex = 0;
  Main_Control_Style(floating, &style, &ex);
  Win_Handle w = Win_Create_Window(cls, title, style, ex, r.left, r.top, r.Width(), r.Height(), hwnd, 0, nullptr);
  if (w != nullptr) (void)Win_Set_Style(w, style, ex);  // applied again: creation may adjust it
  return w;
}

// Position and size variables of a top-level window, from its client origin
// (screen) and client size.
void Store_Position(const char* px, const char* py, int x, int y) {
  // Steps back from the client origin to the outer corner. With frames of 4 and a small caption of
  // 16, client origin (108, 224) is stored as (100, 200).
  Main_Set_Window_Var(px, x - Win_System_Metric(SM_CXFRAME) - 4);
  Main_Set_Window_Var(py, y - Win_System_Metric(SM_CYFRAME) - Win_System_Metric(SM_CYSMCAPTION) - 4);
}
// Outer width from client width: a frame plus 4 on both sides, so 200 with a frame of 4 gives 216.
int Dim_X(int w) { return w + 2 * Win_System_Metric(SM_CXFRAME) + 8; }

// Serves the container and the panels inside it, which share its class; `mode` tells the two
// classes apart. `container` stays false until Main_Windows holds the handle, so messages that
// arrive while the container is still being created take the panel route.
Win_Result Control_Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam, bool mode) {
  const bool container = window == (mode ? Main_Windows.mode : Main_Windows.tool);
  Win_Result routed = 0;
  // Panels offer each message to the input routing first; only what it declines reaches the
  // switch.
  if (!container && Main_Input_Panel(mode, window, message, wparam, lparam, &routed)) return routed;
  switch (message) {
    case WM_MOVE:
      if (container) {
        Win_Point p;
        (void)Win_Client_To_Screen(window, &p);
        Store_Position(mode ? var_names::WINDOW_MODE_POS_X : var_names::WINDOW_TOOL_POS_X,
                       mode ? var_names::WINDOW_MODE_POS_Y : var_names::WINDOW_TOOL_POS_Y, p.x, p.y);
      }
      return 0;
    case WM_SIZE:
      if (container) {
        // Width is the low half and height the high half, each sign-extended from 16 bits:
        // 0x00C80140 gives 320 by 200.
        int w = static_cast<short>(lparam & 0xFFFF), h = static_cast<short>((lparam >> 16) & 0xFFFF);
        Main_Set_Window_Var(mode ? var_names::WINDOW_MODE_DIM_X : var_names::WINDOW_TOOL_DIM_X, Dim_X(w));
        if (mode)
          (void)Main_Mode_Fit(w, h);
        else
          (void)Main_Tool_Layout(w, h);
      }
      return 0;
    // Answering 0 without the default procedure, which would destroy the window, keeps it alive;
    // the user gets a report instead.
    case WM_CLOSE:
      Error_Fct(hwnd, Level_Report, mode ? windows_texts::Can_Not_Close_Mode_Window
                                         : windows_texts::Can_Not_Close_Tool_Window);
      return 0;
    case WM_DESTROY:
      // Clearing the handle keeps later calls off a dead window and lets Main_Create_Window_RGB
      // make a new one. A destroyed panel matches neither handle but still posts the quit message.
      if (window == Main_Windows.mode) Main_Windows.mode = nullptr;
      if (window == Main_Windows.tool) Main_Windows.tool = nullptr;
      Win_Post_Quit_Message(0);
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

Win_Result WndProc_Mode(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  return Control_Proc(window, message, wparam, lparam, true);
}
Win_Result WndProc_Tool(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  return Control_Proc(window, message, wparam, lparam, false);
}
Win_Result WndProc_Ima(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message == WM_DESTROY) {
    if (window == Main_Windows.ima) Main_Windows.ima = nullptr;
    Win_Post_Quit_Message(0);
    return 0;
  }
  // Handled ahead of the input routing, which therefore gets no timer messages. TimerProc receives
  // the four arguments of a Win32 timer callback; the time is cut to 32 bits of milliseconds and
  // wraps after about 49.7 days.
  if (message == WM_TIMER) {  // cine-loop ticks of the image windows
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    TimerProc(window, WM_TIMER, static_cast<std::uintptr_t>(wparam),
              static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    return 0;
  }
  Win_Result routed = 0;
  if (Main_Input_Ima(window, message, wparam, lparam, &routed)) return routed;
  return Win_Default_Proc(window, message, wparam, lparam);
}

// Must run before the first window is created, because Win_Create_Window finds the procedure
// through these class names.
void Register_Classes() {
  struct {
    const char* name;
    Win_Proc proc;
    long background;
  } const classes[] = {
      {"MENU", WndProc_Menu, Grey_Brush}, {"TOOL", WndProc_Tool, Grey_Brush}, {"MODE", WndProc_Mode, Grey_Brush},
      {"TEXT", WndProc_Text, Grey_Brush}, {"PROG", WndProc_Progress, -1},     {"IMA", WndProc_Ima, -1},
  };
  for (const auto& c : classes) {
    Win_Class cls;
    cls.name = c.name;
    cls.proc = c.proc;
    // The first two flags repaint the whole window when its width or height changes; without
    // CS_DBLCLKS Windows sends no double-click messages.
    cls.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    cls.background = c.background;
    (void)Win_Register_Class(cls);  // already there when the program runs twice in one process
  }
}

// `line` comes from the caller, because __LINE__ taken here would name this function and not the
// failed allocation.
void Memory_Error(int line, const char* var, int w, int h) {
  Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_Calloc, line,
            "w_main_create", var, w, h);
}

int Panel_Width() { return Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, Main_Tool_Width_Default); }

// The panel starts hidden (no WS_VISIBLE) and disabled at its parent's origin, so it takes no
// input until it is shown and enabled.
Win_Handle Create_Panel(const char* cls, Win_Handle parent, int height, int id) {
  return Win_Create_Window(cls, "", WS_CHILD | WS_DISABLED | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0,
                           Panel_Width(), height, parent, id, nullptr);
}


}  // namespace

// Example, docked: main (0, 0)-(1000, 800), tool width 200, menu height 30, frames 4, caption 20,
// small caption 16. Then fx = fy = 8, g.w = 201, W = 984 and H = 734. The image area becomes (0,
// 30)-(783, 764) and the text window starts at (791, 58) and ends at 792, just inside the bottom
// frame.
General_Geometry Main_General_Geometry(const Win_Rect& main, int tool_width, int menu_height, bool floating) {
  General_Geometry g;
  const int fx = Win_System_Metric(SM_CXFRAME) + 4, fy = Win_System_Metric(SM_CYFRAME) + 4;
  const int cap = Win_System_Metric(SM_CYCAPTION), small = Win_System_Metric(SM_CYSMCAPTION);
  g.w = tool_width != 0 ? tool_width + 1 : Main_Tool_Width_Default + 1;
  g.m = menu_height != 0 ? menu_height : Main_Menu_Height_Default;
  const int W = main.Width() - 2 * fx, H = main.Height() - g.m - 2 * fy - cap;
  auto rect = [](int x, int y, int w, int h) { return Win_Rect{x, y, x + w, y + h}; };
  // Image area, strip and menu are relative to their parent's client area; the other rectangles
  // are screen coordinates. Docked, the image area gives up the control column.
  g.ima = rect(0, g.m, floating ? W - 1 : W - g.w, H);
  const int x = main.right - g.w - fx, control_h = 2 * fy + small;
  // Room for the frames and the small caption only: a starting size, which the later layout
  // replaces.
  g.mode = rect(x, main.bottom - fy - control_h - 5, g.w, control_h);
  g.tool = g.mode;
  g.text = rect(x, main.top + g.m + fy + cap, g.w, H);
  g.prog = rect(0, 0, g.w, 10);
  g.menu = rect(0, 0, W, g.m);
  g.submenu = rect(main.left + fx, main.top + cap + g.m + fy - 4, 40, 40);
  return g;
}

void Main_Control_Style(bool floating, std::uint32_t* style, std::uint32_t* ex_style) {
  if (floating) {
    *style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    *ex_style = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW;
  } else {
    *style = WS_VISIBLE;
    *ex_style = WS_EX_WINDOWEDGE;
  }
}

// Each window is made only when its handle is still null, so a repeated call fills gaps and leaves
// existing windows alone. Text must come before the progress strip, which is its child.
int Main_Create_Window_RGB(Win_Handle main, void* instance) {
  (void)instance;
  if (main == nullptr) main = hwnd;
  Error_Fct(hwnd, Level_Trace, "%s", "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! in Main_Create_Window_RGB()");
  // A null image handle stands for a first run, or one after Main_General_Windows_Forget.
  if (Main_Windows.ima == nullptr) Register_Classes();
  Win_Rect r;
  (void)Win_Get_Window_Rect(main, &r);
  const bool floating = Main_Floating();
  // 0 is the fallback here because Main_General_Geometry turns 0 into the default width or height.
  General_Geometry g = Main_General_Geometry(r, Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, 0),
                                             Main_Interface_Short(var_names::INTERFACE_MENU_HEIGHT, 0), floating);
  Control_Id = 100;
  Trace(11, windows_texts::Create_General_Windows);
  if (Main_Windows.ima == nullptr) {
    Trace(11, windows_texts::Create_Window_Ima_IMA_Window);
    Main_Windows.ima = Win_Create_Window("IMA", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                                         g.ima.left, g.ima.top, g.ima.Width(), g.ima.Height(), main, Control_Id,
                                         nullptr);
  }
  Control_Id += 1000;
  if (Main_Windows.mode == nullptr) {
    Trace(11, windows_texts::Create_Window_Mode_MODE_Window);
    Main_Windows.mode = Create_Control("MODE", windows_texts::Vorlan_5_Mode_Controls, g.mode, floating);
  }
  if (Main_Windows.tool == nullptr) {
    Trace(11, windows_texts::Create_Window_Tool_TOOL_Window);
    Main_Windows.tool = Create_Control("TOOL", windows_texts::Vorlan_5_Tool_Controls, g.tool, floating);
  }
  if (Main_Windows.text == nullptr) {
    Trace(11, windows_texts::Create_Window_Text_TEXT_Window);
    Main_Windows.text = Create_Control("TEXT", windows_texts::Vorlan_5_Text_Feedback, g.text, floating);
  }
  // The handle returned for the strip is dropped, so this test relies on Window_Progress being set
  // elsewhere.
  if (Window_Progress == nullptr && Main_Windows.text != nullptr) {
    Trace(11, windows_texts::Create_Window_Progress_PROG_Window);
    (void)Win_Create_Window("PROG", "", WS_CHILD | WS_VISIBLE, 0, g.prog.left, g.prog.top, g.prog.Width(),
                            g.prog.Height(), Main_Windows.text, 0, nullptr);
    // The text window was sized before its strip existed: lay both out again.
    Main_Text_Layout(Main_Windows.text, 0, 0);
  }
  if (Main_Windows.menu == nullptr) {
    Trace(11, windows_texts::Create_Window_Menu_MENU_Window);
    Main_Windows.menu = Win_Create_Window("MENU", "", WS_CHILD | WS_VISIBLE, WS_EX_TOPMOST, g.menu.left,
                                          g.menu.top, g.menu.Width(), g.menu.Height(), main, Control_Id, nullptr);
  }
  Control_Id += 10;
  // Made visible but disabled; the WM_SIZE handling in menu_bar.cpp hides a drop-down that is not
  // the open one.
  for (int i = 0; i < 4; ++i)
    if (Main_Windows.submenu[i] == nullptr) {
      Error_Fct(hwnd, Level_Trace, windows_texts::Create_Window_Submenu_MENU_Window, i);
      Main_Windows.submenu[i] =
          Win_Create_Window("MENU", "", WS_VISIBLE | WS_DISABLED, WS_EX_WINDOWEDGE, g.submenu.left, g.submenu.top,
                            g.submenu.Width(), g.submenu.Height(), main, 0, nullptr);
    }
  Trace(11, windows_texts::Window_Creation_Done);
  return 1;
}

int Main_Create_Tool_Windows(void* instance) {
  (void)instance;
  Trace(11, windows_texts::Create_Tool_Windows);
  // An upper bound: modules without Register or Ctrl_Register get no panel, so tool_panel_nb can
  // end up smaller.
  const int total = Module_Vorlan_Nb[Category_Tool] + Module_Vorlan_Nb[Category_User_Tool];
  if (Main_Windows.tool_panels == nullptr && total > 0) {
    Main_Windows.tool_panels = static_cast<Win_Handle*>(std::calloc(total, sizeof(Win_Handle)));
    if (Main_Windows.tool_panels == nullptr) {
      Memory_Error(__LINE__, "Window_Menu_Tool", total, 1);
      return 0;
    }
  }
  int panel = 0;
  for (int category : {Category_Tool, Category_User_Tool})
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module == nullptr || !module->Register || !module->Ctrl_Register || panel >= total) continue;
      // Called with a null window, Ctrl_Register answers the height its panel needs.
      int h = module->Ctrl_Register(nullptr);
      Error_Fct(hwnd, Level_Trace, windows_texts::Create_Tool_Window, panel, Main_Module_Name(module));
      // The panels made so far are known while this one is being made, so
      // its WM_CREATE finds its own module, not the first one without a
      // stored panel.
      Main_Windows.tool_panel_nb = panel;
      Main_Windows.tool_panels[panel] = Create_Panel("TOOL", Main_Windows.tool, h, Control_Id + 2 * panel);
      ++panel;
    }
  Main_Windows.tool_panel_nb = panel;
  Control_Id += 1000;
  return 1;
}

// Unlike the tool panels, these keep the module's index: a null module still gets a panel, of
// default height. An unknown category counts as nothing to do and answers 1.
int Main_Create_Mode_Windows(void* instance, int category) {
  (void)instance;
  Error_Fct(hwnd, Level_Trace, windows_texts::Create_Mode_Windows, category);
  if (category < 0 || category >= Module_Table_Nb) return 1;
  const int n = Module_Vorlan_Nb[category];
  if (Main_Windows.mode_panels[category] == nullptr && n > 0) {
    Main_Windows.mode_panels[category] = static_cast<Win_Handle*>(std::calloc(n, sizeof(Win_Handle)));
    if (Main_Windows.mode_panels[category] == nullptr) {
      Memory_Error(__LINE__, "Window_Menu_Mode[mode]", n, 1);
      return 0;
    }
  }
  for (int i = 0; i < n; ++i) {
    Module_Functions* module = Module_Vorlan_Pt[category][i];
    int h = module && module->Ctrl_Register ? module->Ctrl_Register(nullptr) : Main_Panel_Height_Default;
    // Category in the high 16 bits, module index in the low: category 3, module 2 gives
    // 0x00030002. It is set before the panel is created, so code run by that creation sees this
    // module as the current one.
    Vorlan_Module_Cur = static_cast<std::uint32_t>(category) * 65536u + static_cast<std::uint32_t>(i);
    Error_Fct(hwnd, Level_Trace, windows_texts::Create_Mode_Window, i, module ? Main_Module_Name(module) : "");
    Main_Windows.mode_panels[category][i] = Create_Panel("MODE", Main_Windows.mode, h, Control_Id + 2 * i);
  }
  Control_Id += 10000;
  return 1;
}

// Needs the mode and tool windows to exist. The category order fixes the panels' ids, as every
// call moves Control_Id on.
int Main_Initialisation_C(void* instance) {
  Trace(11, windows_texts::Creating_Interface_Windows_In_Main_Initialisation);
  if (!Main_Create_Tool_Windows(instance)) return 0;
  for (int category : {3, 4, 5, 12, 13, 14, 6, 8, 10, 7, 9, 11})
    if (!Main_Create_Mode_Windows(instance, category)) return 0;
  Trace(11, "---------------------------------------------------------------------");
  Trace(11, "");
  // Has to follow the loop, which leaves the last panel's module as current. The low half 0xFFFF
  // means no module.
  Vorlan_Module_Cur = 0x0008FFFF;
  (void)Main_Menu_Tool_Build();  // a failure leaves the menu without tools (reported)
  return 1;
}

// A new layout must follow the restyling, because the frame and caption change how much room each
// window's client area has.
void Main_Apply_Floating() {
  std::uint32_t style = 0, ex = 0;
  Main_Control_Style(Main_Floating(), &style, &ex);
  for (Win_Handle w : {Main_Windows.text, Main_Windows.mode, Main_Windows.tool})
    if (w != nullptr) (void)Win_Set_Style(w, style, ex);
  (void)Main_Place_Windows(hwnd, 0, 0);
}

// Windows does not move owned windows along with their owner, so the control windows are placed
// again after each move.
void Main_Window_Moved(int x, int y) {
  Store_Position(var_names::WINDOW_MAIN_POS_X, var_names::WINDOW_MAIN_POS_Y, x, y);
  (void)Main_Place_Windows(hwnd, 0, 0);
}

void Main_Window_Sized(int width, int height) {
  Main_Set_Window_Var(var_names::WINDOW_MAIN_DIM_X, Dim_X(width));
  Main_Set_Window_Var(var_names::WINDOW_MAIN_DIM_Y,
                      height + Win_System_Metric(SM_CYSMCAPTION) + Win_System_Metric(SM_CYFRAME) + 4);
  (void)Main_Place_Windows(hwnd, width, height);
}

// The arrays are freed before the struct is reset, since the reset drops the only pointers to them
// shown here. Null entries are harmless to free.
void Main_General_Windows_Forget() {
  std::free(Main_Windows.tool_panels);
  for (Win_Handle*& panels : Main_Windows.mode_panels) std::free(panels);
  Main_Windows = Main_General_Windows{};
  Window_Progress = nullptr;
}

int Main_Create_General_Windows() {
  if (!Main_Create_Window_RGB(hwnd, nullptr)) return 0;
  return Main_Initialisation_C(nullptr);
}

void Main_Layout_All() {
  Win_Rect r;
  if (hwnd == nullptr || !Win_Get_Client_Rect(hwnd, &r)) return;
  (void)Main_Place_Windows(hwnd, r.Width(), r.Height());
}

// Main_Place_Frame gets pointers so that it can replace a 0 with the last size; the menus must
// therefore be placed after it, with the resolved values.
int Main_Place_Windows(Win_Handle window, int width, int height) {
  (void)window;
  Main_Place_Frame(&width, &height);
  Main_Menu_Place_All(width, height);
  return Main_Tool_Place();
}
