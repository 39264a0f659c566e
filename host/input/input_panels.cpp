// Input of the module panels in the mode and tool windows: each event goes
// to the panel's owner alone.
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "core/model/module_tables.h"
#include "host/input/input_routing.h"
#include "plugin_api/plugin_contract.h"
#include "host/plugins/plugin_host.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/syst_message.h"
#include "widgets/cursors.h"
#include "widgets/input_state.h"
#include "widgets/keys.h"

namespace {

// Until Main_Panel_Lookup_Set fills it, its entries are null and the owner searches treat each
// panel as not yet stored.
Main_Panel_Lookup panel_lookup;

// A panel belongs to a module whose stored panel is this window, is not yet
// stored (the panel is being created), or carries the same identifier.
bool Panel_Matches(Win_Handle stored, Win_Handle window) {
  return stored == nullptr || stored == window || Win_Get_Id(stored) == Win_Get_Id(window);
}

// Only the current module can own the mode window. Comparing its stored panel turns away events
// that still arrive for another module's panel.
Module_Functions* Mode_Owner(Win_Handle window) {
  Module_Functions* m = Main_Current_Module();
  if (m == nullptr) return nullptr;
  const Win_Handle stored = panel_lookup.mode_panel != nullptr
                               ? panel_lookup.mode_panel(Module_Cur_Category(Vorlan_Module_Cur),
                                                         Module_Cur_Index(Vorlan_Module_Cur))
                               : nullptr;
  return Panel_Matches(stored, window) ? m : nullptr;
}

// Panels were made in this walk's order (Main_Create_Tool_Windows).
Module_Functions* Tool_Owner(Win_Handle window) {
  int panel = 0;
  for (int category : {Category_Tool, Category_User_Tool}) {
    if (Module_Vorlan_Pt[category] == nullptr) continue;
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[category][i];
      // Only modules with both entries have a panel number. If the second of three tools lacks
      // Ctrl_Register, the first has panel 0 and the third panel 1. Main_Show_Panel_Drawing
      // repeats this test and must change along with it.
      if (m == nullptr || m->Register == nullptr || m->Ctrl_Register == nullptr) continue;
      // A panel under creation has no stored handle yet, so its first messages go to the first
      // module whose slot is empty. This works because panels are created in the order of this
      // walk.
      const Win_Handle stored = panel_lookup.tool_panel != nullptr ? panel_lookup.tool_panel(panel) : nullptr;
      ++panel;
      if (Panel_Matches(stored, window)) return m;
    }
  }
  return nullptr;
}

}  // namespace

void Main_Panel_Lookup_Set(const Main_Panel_Lookup& lookup) { panel_lookup = lookup; }

namespace {

// The message's position (the cursor's when it carries (0, 0)), also stored
// in ZCursor_X/ZCursor_Y.
Win_Point Pointer(Win_Handle window, Win_LParam lparam) {
  Main_Store_Pointer(window, lparam);
  return Main_Message_Point(window, lparam, true);
}

// The state comes from getbutton and not from the message's wparam, so a release reports the
// buttons getbutton still sees down.
int Async_Buttons() {
  int flags = 0;
  if (getbutton(1)) flags |= Mouse_Flag_Left;
  if (getbutton(4)) flags |= Mouse_Flag_Middle;
  if (getbutton(2)) flags |= Mouse_Flag_Right;
  return flags;
}

void Key(bool mode, Module_Functions* m, Win_Handle window, unsigned message, Win_WParam wparam,
         Win_LParam lparam, bool locked) {
  // The tool panels' lock holds the help key too: it is tested first.
  if (!mode && locked) return;
  // A locked mode panel gets this far: the toolkit still sees its keys, and the trace and help
  // keys still work. The lock stops only what follows the help test.
  const int key = Parse_Keyboard(hwnd, message, wparam, lparam);
  if (key == 0) return;
  if (Main_Trace_Key(key)) return;
  const Win_Point p = Main_Cursor_In(window);
  const int help = Main_Help_Key();
  if (help != 0 && key == help) {
    // A missing entry and an answer of 0 both fall back to the general help, with 40 for a mode
    // panel and 50 for a tool panel.
    if (m->Ctrl_Help == nullptr || m->Ctrl_Help(window, key, p.x, p.y) == 0) Menu_Help(mode ? 40 : 50);
    return;
  }
  if (locked) return;
  // Key bindings come last, so a panel can use a key for itself before a shortcut runs.
  if (m->Ctrl_Key == nullptr || m->Ctrl_Key(window, key, p.x, p.y) == 0) (void)Main_Key_Code(key);
}

// Lists the messages after which drawing is flushed. An input message added to the switch in
// Main_Input_Panel must be added here too; paint is left out because it has its own begin and end.
bool Is_Input(unsigned message) {
  switch (message) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: case WM_MBUTTONDOWN: case WM_RBUTTONDOWN:
    case WM_LBUTTONUP: case WM_MBUTTONUP: case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

// Panels draw their widgets on the window's canvas while they handle input,
// outside a paint: what they drew goes on screen when they are done, or a
// pressed button or a moved valuator would show only at the next paint.
class Show_Input_Drawing {
 public:
  // For other messages window_ is null and the destructor does nothing.
  Show_Input_Drawing(Win_Handle window, unsigned message)
      : window_(Is_Input(message) ? window : nullptr),
        before_(window_ != nullptr ? Canvas_Brackets_Closed(Win_Canvas(window_)) : 0) {}
  ~Show_Input_Drawing() {
    if (window_ == nullptr) return;
    Canvas* canvas = Win_Canvas(window_);  // NULL once the panel closed itself
    // An unchanged count means nothing was drawn, so a plain move over a panel costs no flush.
    if (canvas != nullptr && Canvas_Brackets_Closed(canvas) != before_) (void)Win_Flush_Surface(window_);
  }
  Show_Input_Drawing(const Show_Input_Drawing&) = delete;
  Show_Input_Drawing& operator=(const Show_Input_Drawing&) = delete;

 private:
  // Must stay declared ahead of before_, whose initializer reads it: members are initialized in
  // order of declaration.
  Win_Handle window_;
  std::uint64_t before_;
};

// What each panel window's canvas had had drawn on it when it last went on
// screen, by the idle flush below.
std::unordered_map<Win_Handle, std::uint64_t> panel_shown;

// Flushes a window the first time it is seen, then only when its count has changed. With 7
// recorded and 9 closed now, it stores 9 and flushes; the next call finds 9 again and does
// nothing.
void Show_If_Drawn(Win_Handle window) {
  Canvas* canvas = window != nullptr ? Win_Canvas(window) : nullptr;
  if (canvas == nullptr) return;
  const std::uint64_t closed = Canvas_Brackets_Closed(canvas);
  auto [at, fresh] = panel_shown.try_emplace(window, closed);
  if (!fresh && at->second == closed) return;
  at->second = closed;
  (void)Win_Flush_Surface(window);
}

}  // namespace

void Main_Show_Panel_Drawing() {
  // Closed windows are dropped first, so that a new window given an old handle does not inherit
  // its count. erase returns the next entry, which is why the loop has no step of its own.
  for (auto at = panel_shown.begin(); at != panel_shown.end();)
    at = Win_Is_Window(at->first) ? std::next(at) : panel_shown.erase(at);
  // Asks for every module's mode panel, not just the current one's; Show_If_Drawn skips those
  // without a window.
  if (panel_lookup.mode_panel != nullptr)
    for (int category = 0; category < Module_Table_Nb; ++category)
      for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) Show_If_Drawn(panel_lookup.mode_panel(category, i));
  if (panel_lookup.tool_panel == nullptr) return;
  int panel = 0;
  for (int category : {Category_Tool, Category_User_Tool}) {
    if (Module_Vorlan_Pt[category] == nullptr) continue;
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      const Module_Functions* m = Module_Vorlan_Pt[category][i];
      if (m != nullptr && m->Register != nullptr && m->Ctrl_Register != nullptr)
        Show_If_Drawn(panel_lookup.tool_panel(panel++));
    }
  }
}

// Returns 1 once the panel has an owner and the message is one of those below, even if input is
// locked, the entry is missing or the module answers 0. A return of 0 leaves the message to the
// caller.
int Main_Input_Panel(bool mode, Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam,
                     Win_Result* result) {
  if (Flag_Trace > 7) SystMessage_Stool(Level_Trace_7, mode ? "WndProc_Mode" : "WndProc_Tool", window, message);
  *result = 0;
  // Answered before the owner search, so no module is called for a window that is being destroyed.
  if (message == WM_DESTROY) return 0;
  Module_Functions* m = mode ? Mode_Owner(window) : Tool_Owner(window);
  if (m == nullptr) return 0;
  // Only input obeys the lock; creation, resizing and painting reach the owner regardless.
  const bool locked = (Main_Input_Lock() & (mode ? Input_Lock_Mode : Input_Lock_Tool)) != 0;
  // Must be a named local: its destructor has to run at the returns below, after the module has
  // drawn. An unnamed temporary would end on this line.
  const Show_Input_Drawing show(window, message);
  switch (message) {
    case WM_CREATE: {
      Win_Rect r;
      (void)Win_Get_Client_Rect(window, &r);
      if (m->Ctrl_Create != nullptr) (void)m->Ctrl_Create(window, r.Width(), r.Height());
      return 1;
    }
    case WM_SIZE:
      if (m->Ctrl_Resize != nullptr)
        (void)m->Ctrl_Resize(window, static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF));
      return 1;
    // Begin and end run even without a Ctrl_Draw, since the area has to be validated or the paint
    // would be asked for again.
    case WM_PAINT:
      (void)Win_Begin_Paint(window);
      if (m->Ctrl_Draw != nullptr) (void)m->Ctrl_Draw(window);
      (void)Win_End_Paint(window);
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      if (!Main_Console_Key(message, wparam, lparam)) Key(mode, m, window, message, wparam, lparam, locked);
      return 1;
    case WM_MOUSEMOVE: {
      // Position, cursor shape and focus follow the pointer even when the panel is locked or takes
      // no motion.
      const Win_Point p = Pointer(window, lparam);
      Set_Curs_Arrow(window);
      Main_Focus(window);
      if (locked || m->Ctrl_Motion == nullptr) return 1;
      int flags = Async_Buttons();
      // A move with no button held reports 0, so the moving flag by itself marks a drag.
      if (flags != 0) flags |= Mouse_Flag_Moving;
      (void)m->Ctrl_Motion(window, flags, p.x, p.y);
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
      const bool down = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;
      const Win_Point p = Pointer(window, lparam);
      if (!locked && m->Ctrl_Click != nullptr)
        (void)m->Ctrl_Click(window, (down ? Mouse_Flag_Down : 0) | Async_Buttons(), p.x, p.y);
      return 1;
    }
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      const Win_Point p = Pointer(window, lparam);
      if (!locked && m->Ctrl_DblClick != nullptr) (void)m->Ctrl_DblClick(window, Main_Double_Click_Flags(), p.x, p.y);
      return 1;
    }
    case WM_MOUSEWHEEL: {
      // Counted before the lock test, so movement made while locked does not pile up and come out
      // later. The high word is signed: 0xFF88 is -120.
      const int clicks = Main_Wheel_Add(mode ? Input_Wheel_Mode : Input_Wheel_Tool,
                                        static_cast<std::int16_t>((wparam >> 16) & 0xFFFF));
      if (clicks == 0 || locked || m->Ctrl_Scroll == nullptr) return 1;
      // The wheel uses the cursor's current position rather than the one in lparam.
      const Win_Point p = Main_Cursor_In(window);
      (void)m->Ctrl_Scroll(window, clicks, p.x, p.y);
      return 1;
    }
    default:
      return 0;
  }
}
