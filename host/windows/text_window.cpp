#include "host/windows/text_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "host/windows/window_set.h"
#include "host/input/input_routing.h"
#include "host/windows/menu_bar.h"
#include "host/windows/window_placement.h"
#include "host/windows/windows_texts.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/cursors.h"
#include "widgets/input_state.h"
#include "widgets/keys.h"
#include "widgets/tools.h"

Texts Main_Text_Console;

namespace {

short Last_W = 0, Last_H = 0;
bool Dragging = false;
short Drag_X = 0, Drag_Y = 0;
int Wheel = 0;

const char* Interface_String(const char* name, const char* fallback) {
  auto** v = static_cast<char**>(Model_Variable_Address(name));
  return v != nullptr && *v != nullptr && (*v)[0] != '\0' ? *v : fallback;
}

void Trace_Message(const char* name, unsigned message) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, windows_texts::Msg_0x, name, message);
}

int Held_Buttons() {
  return (getbutton(1) ? 0x10 : 0) | (getbutton(4) ? 0x20 : 0) | (getbutton(2) ? 0x40 : 0);
}

// Stores the pointer for the widgets and answers (x, y) with y up.
void Pointer(Win_Handle window, Win_LParam lparam, int* x, int* y) {
  int cx = static_cast<short>(lparam & 0xFFFF), cy = static_cast<short>((lparam >> 16) & 0xFFFF);
  Win_Point p{cx, cy};
  if (cx == 0 && cy == 0) {
    (void)Win_Get_Cursor_Pos(&p);
  } else {
    (void)Win_Client_To_Screen(window, &p);
  }
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
  Win_Rect r;
  (void)Win_Get_Client_Rect(window, &r);
  *x = cx;
  *y = r.Height() - cy - 1;
}

// The console's widgets draw on the window's canvas outside a paint: what
// a scroll or a drag of a bar drew is put on screen at once, not at the
// next unrelated paint.
void Show_Drawn() {
  if (Main_Text_Console.Window != nullptr) (void)Win_Flush_Surface(Main_Text_Console.Window);
}

void Key_Message(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  int key = Parse_Keyboard(window, message, wparam, lparam);
  if (key == 0) return;
  if (Main_Trace_Key(key)) return;
  Main_Text_Key(key);
}

bool Is_Drop_Down(Win_Handle window) {
  for (Win_Handle d : Main_Windows.submenu)
    if (d != nullptr && d == window) return true;
  return false;
}

// The text window is what the pointer at `at` is over: the topmost shown
// window there, but for the drop-downs, which are looked through (the
// Modes drop-down stays open over the console after a choice).
bool Text_Window_Under(Win_Point at) {
  const Win_Handle text = Main_Windows.text;
  if (text == nullptr) return false;
  std::vector<Win_Handle> tops(static_cast<std::size_t>(std::max(0, Win_Get_Children(nullptr, nullptr, 0))));
  const int n = std::min(static_cast<int>(tops.size()), Win_Get_Children(nullptr, tops.data(), int(tops.size())));
  for (int i = 0; i < n; ++i) {
    const Win_Handle w = tops[static_cast<std::size_t>(i)];
    Win_Rect r;
    if (!Win_Is_Visible(w) || !Win_Get_Window_Rect(w, &r)) continue;
    if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) continue;
    if (!Is_Drop_Down(w)) return w == text;
  }
  return false;
}

// The console's test of the pointer reads the widget kit's place of it,
// which only the pointer's moves over the host's windows write: none came
// when the program started under a pointer at rest, nor over a drop-down.
// A key typed with the pointer over the text window says where it is.
void Pointer_At_Key(Win_Point at) {
  ZCursor_X = at.x;
  ZCursor_Y = at.y;
}

}  // namespace

void Main_Text_Layout(Win_Handle window, int width, int height) {
  if (width == 0 || height == 0) {
    width = Last_W;
    height = Last_H;
  } else {
    Last_W = static_cast<short>(width);
    Last_H = static_cast<short>(height);
  }
  if (window == nullptr) return;
  const int strip = Main_Interface_Short(var_names::INTERFACE_PROGRESS_HEIGHT, Main_Progress_Height_Default);
  Texts& t = Main_Text_Console;
  t.Flags = Main_Text_Style;
  t.X = 1;
  t.Y = 1;
  t.W = static_cast<short>(width - 2);
  t.H = static_cast<short>(height - strip - 2);
  t.Font_Name = Interface_String(var_names::INTERFACE_TOOL_FONT_NAME, "Arial");
  t.Font_Weight = Interface_String(var_names::INTERFACE_TOOL_FONT_WEIGHT, "bold");
  t.Font_Size =
      static_cast<short>(Main_Interface_Short(var_names::INTERFACE_TOOL_FONT_SCALE, Main_Text_Font_Scale_Default));
  t.Color = Colors(150, 150, 170);
  t.Init(window);
  if (Window_Progress != nullptr) (void)Win_Move_Window(Window_Progress, 0, 0, width, strip, 1);
}

void Main_Text_Paint() {
  if (Main_Text_Console.Window == nullptr) return;
  Main_Text_Console.Draw();
  // Every key repaints the console: a line being typed is shown again as it
  // is, and only a closed line (after Enter or Escape) opens anew, empty.
  if ((Main_Text_Console.Input_State & 1) == 0) (void)Main_Text_Console.Read(nullptr);
}

namespace {

void Type(int key) {
  // The paint that opens the line waits behind every queued key: keys typed
  // before it open the line themselves instead of being lost.
  if ((Main_Text_Console.Input_State & 1) == 0) (void)Main_Text_Console.Read(nullptr);
  Main_Text_Console.Input(key);
  (void)Win_Invalidate(Main_Text_Console.Window);  // the edit shows at the next paint
  const char* line = Main_Text_Console.Update();
  if (line == nullptr) return;
  std::string copy = line;  // the widget's buffer changes with the next key
  if (!copy.empty()) (void)Script_Read_Input(copy.c_str());
  (void)Main_Text_Console.Read(nullptr);
}

}  // namespace

void Main_Text_Key(int key) {
  if (Main_Text_Console.Window == nullptr || !Main_Text_Console.Select(1, 0, 0)) return;
  Type(key);
}

// A drop-down left open over the console keeps the focus it took when it
// opened while the input line still shows the caret: what is typed there is
// text for the console, never the main window's one-letter shortcuts.
int Main_Text_Key_From_Menu(int key) {
  const Texts& t = Main_Text_Console;
  if (t.Window == nullptr || (t.Input_State & 1) == 0 || t.Input_Hover != 1) return 0;
  Type(key);
  return 1;
}

int Main_Text_Key_Typed_Over(unsigned message, Win_WParam wparam, Win_LParam lparam, Win_Point at) {
  if (Main_Text_Console.Window == nullptr || !Text_Window_Under(at)) return 0;
  Pointer_At_Key(at);
  if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSKEYDOWN)
    Key_Message(Main_Windows.text, message, wparam, lparam);
  return 1;
}

void Main_Text_Button(int flags, int x, int y) {
  if (flags != 0) {
    Drag_X = static_cast<short>(x);
    Drag_Y = static_cast<short>(y);
    Dragging = true;
    if (Main_Text_Console.Window != nullptr) (void)Main_Text_Console.Select(2, 0, 0);
    Show_Drawn();
  } else {
    Dragging = false;
  }
}

void Main_Text_Motion(int flags, int x, int y) {
  if (Main_Text_Console.Window == nullptr) return;
  Set_Curs_Arrow(Main_Text_Console.Window);
  Main_Focus(Main_Text_Console.Window);
  if (flags == 0) {
    Dragging = false;
    (void)Main_Text_Console.Select(0, 0, 0);
  } else if (Dragging) {
    short dx = static_cast<short>(Drag_X - x), dy = static_cast<short>(Drag_Y - y);
    Drag_X = static_cast<short>(x);
    Drag_Y = static_cast<short>(y);
    (void)Main_Text_Console.Select(flags, dx, dy);
  } else {
    (void)Main_Text_Console.Select(flags, 0, 0);
  }
  Show_Drawn();
}

void Main_Text_Deselect() {
  if (Main_Text_Console.Window != nullptr) (void)Main_Text_Console.Select(0, 0, 0);
}

// Widget drawing outside a paint reaches the X server only at the next
// paint, so every new line asks for one (paints coalesce).
void Main_Text_Write(const char* text) {
  Main_Text_Console.Write("%s", text);
  if (Main_Text_Console.Window != nullptr) (void)Win_Invalidate(Main_Text_Console.Window);
}

void Main_Text_Over(const char* text) {
  Main_Text_Console.OverWrite("%s", text);
  if (Main_Text_Console.Window != nullptr) (void)Win_Invalidate(Main_Text_Console.Window);
}

void Main_Text_Scroll(int clicks) {
  if (Main_Text_Console.Window == nullptr) return;
  Main_Text_Console.Scroll(-clicks);
  Show_Drawn();
}

int Main_Text_Wheel_Rest() { return Wheel; }

void Main_Text_Reset() {
  Last_W = Last_H = 0;
  Dragging = false;
  Wheel = 0;
}

Win_Result WndProc_Text(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Trace_Message(windows_texts::WndProc_Text, message);
  const bool ours = Main_Windows.text == nullptr || Main_Windows.text == window;
  switch (message) {
    case WM_DESTROY:
      Win_Post_Quit_Message(0);
      if (Main_Windows.text == window) Main_Windows.text = nullptr;
      if (Main_Text_Console.Window == window) Main_Text_Console.Window = nullptr;
      return 0;
    case WM_MOVE:
      if (ours) {
        Win_Point p;
        (void)Win_Client_To_Screen(window, &p);
        Main_Set_Window_Var(var_names::WINDOW_TEXT_POS_X, p.x - Win_System_Metric(SM_CXFRAME) - 4);
        Main_Set_Window_Var(var_names::WINDOW_TEXT_POS_Y,
                            p.y - Win_System_Metric(SM_CYFRAME) - Win_System_Metric(SM_CYSMCAPTION) - 4);
      }
      return 0;
    case WM_SIZE:
      if (ours) {
        int w = static_cast<short>(lparam & 0xFFFF), h = static_cast<short>((lparam >> 16) & 0xFFFF);
        const int frame_x = Win_System_Metric(SM_CXFRAME);
        Main_Set_Window_Var(var_names::WINDOW_TEXT_DIM_X, w + 2 * frame_x + 8);
        (void)Main_Text_Fit(w, h);
        Main_Text_Layout(window,
                         std::max(w, Main_Interface_Short(var_names::INTERFACE_TOOL_WIDTH, 0) - 2 * frame_x - 8),
                         std::max(h, Main_Interface_Short(var_names::INTERFACE_TEXT_HEIGHT, 0)));
      }
      return 0;
    case WM_PAINT:
      (void)Win_Begin_Paint(window);
      if (Main_Windows.text == window) Main_Text_Paint();
      (void)Win_End_Paint(window);
      return 0;
    case WM_CLOSE:
      Error_Fct(hwnd, Level_Report, windows_texts::Can_Not_Close_Text_Window);
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      if (Main_Menu_Escape(message, wparam)) return 0;
      if (const Win_Point at = Win_Get_Message_Pos(); Text_Window_Under(at)) Pointer_At_Key(at);
      Key_Message(window, message, wparam, lparam);
      return 0;
    case WM_MOUSEMOVE: {
      int x = 0, y = 0;
      Pointer(window, lparam, &x, &y);
      int held = Held_Buttons();
      Main_Text_Motion(held ? held | 1 : 0, x, y);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      (void)Win_Set_Capture(window);
      int x = 0, y = 0;
      Pointer(window, lparam, &x, &y);
      Main_Text_Button(2 | Held_Buttons(), x, y);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      (void)Win_Release_Capture();
      int x = 0, y = 0;
      Pointer(window, lparam, &x, &y);
      Main_Text_Button(0, x, y);
      return 0;
    }
    case WM_MOUSEWHEEL:
      Wheel += static_cast<short>((wparam >> 16) & 0xFFFF);
      if (Wheel >= WHEEL_DELTA || Wheel <= -WHEEL_DELTA) {
        Main_Text_Scroll(Wheel / WHEEL_DELTA);
        Wheel %= WHEEL_DELTA;
      }
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

Win_Result WndProc_Progress(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Trace_Message(windows_texts::WndProc_Progress, message);
  switch (message) {
    case WM_CREATE:
      Window_Progress = window;
      return 0;
    case WM_DESTROY:
      Win_Post_Quit_Message(0);
      if (Window_Progress == window) Fct_Progress_Box_Set(nullptr, 0, 0, 0, 0, 0);
      return 0;
    case WM_SIZE: {
      int w = static_cast<short>(lparam & 0xFFFF), h = static_cast<short>((lparam >> 16) & 0xFFFF);
      Fct_Progress_Box_Set(window, 1, 1, w - 2, h - 2, 2);
      return 0;
    }
    case WM_PAINT:
      (void)Win_Begin_Paint(window);
      Fct_Progress_Paint();
      (void)Win_End_Paint(window);
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}
