// WndProc_Ima's routing: each event of an image window (or of the image
// area) is offered to the System modules, the current module and the tools
// in the order its kind asks for, until one takes it.
#include "core/model/broadcast.h"
#include "core/model/module_tables.h"
#include "host/input/input_routing.h"
#include "plugin_api/plugin_contract.h"
#include "host/plugins/plugin_host.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/syst_message.h"
#include "widgets/cursors.h"
#include "widgets/keys.h"

namespace {

// Calls `call` on the modules of `category` in table order; the first
// non-zero answer ends the walk and is returned.
template <typename Call>
int First_Of(int category, Call call) {
  if (Module_Vorlan_Pt[category] == nullptr) return 0;
  for (int i = 0; i < Module_Vorlan_Nb[category]; ++i)
    if (Module_Functions* m = Module_Vorlan_Pt[category][i])
      if (int r = call(m)) return r;
  return 0;
}

// Routing groups: S, C, T, U (the current module only for a registered
// window) or S, T, U and then C.
struct Route {
  Win_Handle window;
  Vorlan_Window* view;
  Module_Functions* current;  // NULL for a window that is not registered

  template <typename Call>
  int S_C_T_U(Call call) const {
    if (int r = First_Of(Category_System, call)) return r;
    if (current != nullptr)
      if (int r = call(current)) return r;
    if (int r = First_Of(Category_Tool, call)) return r;
    return First_Of(Category_User_Tool, call);
  }
  template <typename Call>
  int S_T_U(Call call) const {
    if (int r = First_Of(Category_System, call)) return r;
    if (int r = First_Of(Category_Tool, call)) return r;
    return First_Of(Category_User_Tool, call);
  }
};

bool Locked() { return (Main_Input_Lock() & Input_Lock_Ima) != 0; }

void Key(const Route& r, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  const int key = Parse_Keyboard(hwnd, message, wparam, lparam);
  if (key == 0) return;
  if (Main_Trace_Key(key)) return;
  if (Locked()) return;
  const Win_Point p = Main_Cursor_In(r.window);
  const int help = Main_Help_Key();
  if (help != 0 && key == help) {
    // Every System module hears the help key; then the first taker.
    (void)First_Of(Category_System, [&](Module_Functions* m) {
      if (m->Ima_Help != nullptr) (void)m->Ima_Help(r.window, r.view, key, p.x, p.y);
      return 0;
    });
    auto help_call = [&](Module_Functions* m) {
      return m->Ima_Help != nullptr ? m->Ima_Help(r.window, r.view, key, p.x, p.y) : 0;
    };
    int taken = r.current != nullptr ? help_call(r.current) : 0;
    if (taken == 0) taken = First_Of(Category_Tool, help_call);
    if (taken == 0) taken = First_Of(Category_User_Tool, help_call);
    if (taken == 0) Menu_Help(30);
    return;
  }
  const int taken = r.S_C_T_U([&](Module_Functions* m) {
    return m->Ima_Key != nullptr ? m->Ima_Key(r.window, r.view, key, p.x, p.y) : 0;
  });
  if (taken == 0) (void)Main_Key_Code(key);
}

void Motion(const Route& r, Win_WParam wparam, Win_LParam lparam) {
  // A slow module must never fall behind the pointer: the moves queued
  // behind this one are dropped and the newest of them is the one handled
  // (the X server queues every move, where Windows keeps only the latest).
  // Only the moves up to the window's next other message: a move made after
  // a press or a release must not be handled before it, or a quick drag
  // would reach the modules as a move before its own press.
  Win_Msg newer;
  while (Win_Peek_Message(&newer, r.window, 0, 0, PM_NOREMOVE) == 1 && newer.message == WM_MOUSEMOVE &&
         Win_Peek_Message(&newer, r.window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE) == 1) {
    wparam = newer.wparam;
    lparam = newer.lparam;
  }
  Main_Store_Pointer(r.window, lparam);
  Set_Curs_Cross(r.window);
  int flags = Main_Ima_Flags(0, static_cast<unsigned>(wparam));
  if (flags != 0) flags |= Mouse_Flag_Moving;
  const Win_Point p = Main_Message_Point(r.window, lparam, true);
  Main_Focus(r.window);
  if (Locked()) return;
  (void)r.S_C_T_U([&](Module_Functions* m) {
    return m->Ima_Motion != nullptr ? m->Ima_Motion(r.window, r.view, flags, p.x, p.y) : 0;
  });
}

void Button(const Route& r, bool down, Win_WParam wparam, Win_LParam lparam) {
  Main_Store_Pointer(r.window, lparam);
  if (down)
    (void)Win_Set_Capture(r.window);
  else
    (void)Win_Release_Capture();
  const int flags = Main_Ima_Flags(down ? Mouse_Flag_Down : 0, static_cast<unsigned>(wparam));
  const Win_Point p = Main_Message_Point(r.window, lparam, false);
  if (Locked()) return;
  (void)r.S_C_T_U([&](Module_Functions* m) {
    return m->Ima_Click != nullptr ? m->Ima_Click(r.window, r.view, flags, p.x, p.y) : 0;
  });
}

void Double_Click(const Route& r, Win_LParam lparam) {
  Main_Store_Pointer(r.window, lparam);
  const int flags = Main_Double_Click_Flags();
  const Win_Point p = Main_Message_Point(r.window, lparam, false);
  if (Locked()) return;
  (void)r.S_C_T_U([&](Module_Functions* m) {
    return m->Ima_DblClick != nullptr ? m->Ima_DblClick(r.window, r.view, flags, p.x, p.y) : 0;
  });
}

void Wheel(const Route& r, Win_WParam wparam) {
  const int delta = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
  // Counted and reduced even while input is blocked.
  const int clicks = Main_Wheel_Add(Input_Wheel_Ima, delta);
  if (clicks == 0 || Locked()) return;
  const Win_Point p = Main_Cursor_In(r.window);
  auto call = [&](Module_Functions* m) {
    return m->Ima_Scroll != nullptr ? m->Ima_Scroll(r.window, r.view, clicks, p.x, p.y) : 0;
  };
  if (r.S_T_U(call) == 0 && r.current != nullptr) (void)call(r.current);
}

void Size(const Route& r, int width, int height, bool create) {
  auto call = [&](Module_Functions* m) {
    auto entry = create ? m->Ima_Create : m->Ima_Resize;
    if (entry != nullptr) (void)entry(r.window, r.view, width, height);
    return 0;  // every module hears it
  };
  (void)r.S_T_U(call);
  if (r.current != nullptr) (void)call(r.current);
}

}  // namespace

int Main_Input_Ima(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam, Win_Result* result) {
  if (Flag_Trace > 7) SystMessage_Stool(Level_Trace_7, "WndProc_Ima", window, message);
  Route r{window, Main_Registered_Window(window), nullptr};
  if (r.view != nullptr) r.current = Main_Current_Module();
  *result = 0;
  switch (message) {
    case WM_CREATE:
    case WM_SIZE: {
      Win_Rect rect;
      int w = 0, h = 0;
      if (message == WM_SIZE) {
        w = static_cast<short>(lparam & 0xFFFF);
        h = static_cast<short>((lparam >> 16) & 0xFFFF);
      } else if (Win_Get_Client_Rect(window, &rect)) {
        w = rect.Width();
        h = rect.Height();
      }
      Size(r, w, h, message == WM_CREATE);
      return 1;
    }
    case WM_PAINT:
      if (r.view != nullptr)
        (void)Fct_Redraw(REDRAW_3D_WINDOWS | REDRAW_2D_WINDOWS, r.view, nullptr, nullptr);
      else
        (void)Fct_Redraw(REDRAW_3D_WINDOWS | REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
      *result = Win_Default_Proc(window, message, wparam, lparam);  // validates the area
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      if (!Main_Console_Key(message, wparam, lparam)) Key(r, message, wparam, lparam);
      return 1;
    case WM_MOUSEMOVE:
      Motion(r, wparam, lparam);
      return 1;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      Button(r, true, wparam, lparam);
      return 1;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      Button(r, false, wparam, lparam);
      return 1;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      Double_Click(r, lparam);
      return 1;
    case WM_MOUSEWHEEL:
      Wheel(r, wparam);
      return 1;
    default:
      return 0;
  }
}
