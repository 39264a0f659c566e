// The shared pieces of input routing: wheel accumulators, button codings,
// the lock and help-key variables, the focus and the key bindings.
#include <cstdio>
#include <cstdlib>

#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "host/input/input_routing.h"
#include "host/input/input_texts.h"
#include "plugin_api/names/system_hotkeys_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/input_state.h"
#include "widgets/keys.h"
#include "widgets/tools.h"

namespace {

// What is left of each wheel's movement after whole clicks are taken out, indexed by kind; between
// calls it stays below one click in either direction.
int Wheel[3] = {0, 0, 0};
void (*Trace_Setter)(int key) = nullptr;
void (*Focus_Follower)(bool locked) = nullptr;
Main_Console_Key_Fct Console_Taker = nullptr;

// Reads exactly one byte, so it fits only variables stored as a byte. An unregistered name reads
// as 0, which means unlocked for the lock variables.
int Byte_Var(const char* name) {
  auto* v = static_cast<std::uint8_t*>(Model_Variable_Address(name));
  return v != nullptr ? *v : 0;
}

void Leave_Warning(const char* entry) {
  Error_Fct(hwnd, Level_Warning, input_texts::WARNING_Fct_Has_Failed, entry);
}

int Client_Height(Win_Handle window) {
  Win_Rect r;
  return Win_Get_Client_Rect(window, &r) ? r.Height() : 0;
}

}  // namespace

// Gathers small movements until they make a whole click. Taking WHEEL_DELTA as 120, deltas of 50,
// 50 and 50 return 0, 0 and 1 and leave 30. Division and remainder both round toward zero, so -150
// gives -1 and leaves -30.
int Main_Wheel_Add(int kind, int delta) {
  if (kind < 0 || kind > 2) return 0;
  int& acc = Wheel[kind];
  // A wheel delta is a 16-bit value: the sum stays far from overflow.
  acc += delta;
  if (std::abs(acc) < WHEEL_DELTA) return 0;
  const int clicks = acc / WHEEL_DELTA;
  acc %= WHEEL_DELTA;
  return clicks;
}

int Main_Wheel_Rest(int kind) { return kind >= 0 && kind <= 2 ? Wheel[kind] : 0; }

void Main_Wheel_Reset() { Wheel[0] = Wheel[1] = Wheel[2] = 0; }

// The folding needs an exact match: left and right with a base of 0 make 0x50 and become 0x40, but
// a base of 0x02 makes 0x52, which is kept. A caller that wants folding must therefore add further
// flags afterwards, as the image window's motion does with Mouse_Flag_Moving.
int Main_Ima_Flags(int base, unsigned key_state) {
  int flags = base;
  if (key_state & MK_LBUTTON) flags |= 0x10;
  if (key_state & MK_MBUTTON) flags |= 0x20;
  if (key_state & MK_RBUTTON) flags |= 0x40;
  // Chorded releases are reported as the chord the modules know.
  if (flags == 0x50) flags = 0x40;
  if (flags == 0x70) flags = 0x60;
  return flags;
}

// The buttons come from getbutton, which numbers the middle one 4 and the right one 2. Bit 0x02 is
// always set; a held left button adds 0x10.
int Main_Double_Click_Flags() {
  int flags = getbutton(1) ? 0x12 : 0x02;
  if (getbutton(4)) flags |= Mouse_Flag_Middle;
  if (getbutton(2)) flags |= Mouse_Flag_Right;
  return flags;
}

Win_Point Main_Cursor_In(Win_Handle window) {
  Win_Point p;
  (void)Win_Get_Cursor_Pos(&p);
  (void)Win_Screen_To_Client(window, &p);
  // Modules count y upwards from the bottom row: in a window 400 high, y 0 becomes 399 and y 399
  // becomes 0.
  p.y = Client_Height(window) - 1 - p.y;
  return p;
}

Win_Point Main_Message_Point(Win_Handle window, Win_LParam lparam, bool zero_is_cursor) {
  // The cast to short keeps the sign. A captured drag can leave the window, and 0xFFFB must then
  // read as -5, not 65531.
  Win_Point p{static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF)};
  // Must be tested before the flip below, while (0, 0) still means what the message carried.
  if (zero_is_cursor && p.x == 0 && p.y == 0) {
    (void)Win_Get_Cursor_Pos(&p);
    (void)Win_Screen_To_Client(window, &p);
  }
  p.y = Client_Height(window) - 1 - p.y;
  return p;
}

// Returned as a whole mask; the callers test their own Input_Lock_ bit.
int Main_Input_Lock() { return Byte_Var(var_names::INTERFACE_LOCK_ACTION); }

int Main_Help_Key() {
  auto** name = static_cast<char**>(Model_Variable_Address(var_names::INTERFACE_HELP_KEY));
  if (name == nullptr || *name == nullptr || (*name)[0] == '\0') return 0;
  char copy[128];
  std::snprintf(copy, sizeof copy, "%s", *name);  // the lookup strips quotes in place
  return Fct_Key_From_Name(copy);
}

Module_Functions* Main_Current_Module() {
  // Read once, so that category and index come from the same value. The category is checked before
  // it indexes the tables, and an empty slot gives null just as an invalid word does.
  const std::uint32_t word = Vorlan_Module_Cur;
  const std::uint32_t c = Module_Cur_Category(word), i = Module_Cur_Index(word);
  if (i == 0xFFFFu || c == 0xFFu || c >= std::uint32_t(Module_Table_Nb) || Module_Vorlan_Pt[c] == nullptr ||
      i >= Module_Vorlan_Nb[c])
    return nullptr;
  return Module_Vorlan_Pt[c][i];
}

Vorlan_Window* Main_Registered_Window(Win_Handle window) {
  if (window == nullptr) return nullptr;
  // Identifiers start at 101: a window with identifier 103 asks for entry 2.
  Vorlan_Window* view = Window_List_Get(Win_Get_Id(window) - 101);
  // Both the frame window and the inner drawing window carry the image
  // window's identifier: events of either belong to it.
  return view != nullptr && (view->Window_Handle == window || view->Draw_Handle == window) ? view : nullptr;
}

// Does nothing when the window already has the focus, so calling it on every mouse move is cheap.
// Under the focus lock the focus stays put, the follower is told so at each call and no module is
// told to leave. A failed focus change is only reported: the follower and the leave entries still
// run.
void Main_Focus(Win_Handle window) {
  if (window == nullptr || Win_Get_Focus() == window) return;
  const bool locked = Byte_Var(var_names::INTERFACE_LOCK_FOCUS) != 0;
  if (!locked) {
    (void)Win_Set_Focus(window);
    if (Win_Get_Focus() != window) {
      Error_Fct(hwnd, Level_Trace, input_texts::File_Line, "w_main_parse_main", 316);
      Error_Fct(hwnd, Level_Warning,
                input_texts::Could_Not_Set_The_Window_S);
      Error_Fct(hwnd, Level_Warning, "%s", "the window is not live or not enabled");
    }
  }
  if (Focus_Follower != nullptr) Focus_Follower(locked);
  if (locked) return;
  for (int c = 0; c < Module_Table_Nb; ++c) {
    if (Module_Vorlan_Pt[c] == nullptr) continue;
    for (int i = 0; i < Module_Vorlan_Nb[c]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (m == nullptr) continue;
      // For the leave entries 0 means failure, whereas for input entries it means the event was
      // not taken.
      if (m->Ctrl_Leave != nullptr && m->Ctrl_Leave() == 0) Leave_Warning("Ctrl_Leave");
      if (m->Ima_Leave != nullptr && m->Ima_Leave() == 0) Leave_Warning("Ima_Leave");
    }
  }
}

void Main_Focus_Follower_Set(void (*follow)(bool locked)) { Focus_Follower = follow; }

void Main_Console_Keys_Set(Main_Console_Key_Fct take) { Console_Taker = take; }

int Main_Console_Key(unsigned message, Win_WParam wparam, Win_LParam lparam) {
  // Callers ask here before Parse_Keyboard, so a key the console takes reaches neither the toolkit
  // nor a module.
  return Console_Taker != nullptr && Console_Taker(message, wparam, lparam, Win_Get_Message_Pos()) != 0 ? 1 : 0;
}

void Main_Trace_Key_Set(void (*set_level)(int key)) { Trace_Setter = set_level; }

int Main_Trace_Key(int key) {
  // A key in the range with Ctrl counts as taken even when no setter is installed, so it is not
  // passed on to the modules.
  if ((key & Key_Ctrl) == 0 || key < Trace_Key_First || key > Trace_Key_Last) return 0;
  if (Trace_Setter != nullptr) Trace_Setter(key);
  return 1;
}

// Stores screen coordinates with y downwards, unlike Main_Message_Point. The cursor position is
// already in screen coordinates, so only a position from the message is converted.
void Main_Store_Pointer(Win_Handle window, Win_LParam lparam) {
  Win_Point p{static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF)};
  if (p.x == 0 && p.y == 0)
    (void)Win_Get_Cursor_Pos(&p);
  else
    (void)Win_Client_To_Screen(window, &p);
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
}

// Returns 0 when a binding took the key, otherwise the key itself. The first match wins, and a
// binding without a script still uses up its key.
int Main_Key_Code(int key) {
  if (Fct_Main_Var_Get == nullptr) return key;
  int count = 0;
  Var_Type type = 0;
  Var_Callback callback = nullptr;
  // The key module's array moves when it grows: read it through the
  // variable every time.
  auto** table = static_cast<Main_Key_Binding**>(Fct_Main_Var_Get(var_names::KEY_CODE, &count, &type, &callback));
  if (table == nullptr || *table == nullptr) return key;
  for (int i = 0; i < count; ++i) {
    const Main_Key_Binding& b = (*table)[i];
    if (static_cast<int>(b.code) != key) continue;
    if (b.script != nullptr) {
      // A shortcut says what it runs: a key typed where text was meant
      // shows in the console instead of changing the state unseen.
      const char* name = Fct_Key_Name_Of(key);
      Error_Fct(hwnd, Level_Report, input_texts::Key_Runs, name != nullptr ? name : "?", b.script);
      (void)Script_Read_Line("%s", b.script);
    }
    // b must not be used after the script has run: a script that adds bindings can move the array.
    return 0;
  }
  return key;
}

void Main_Set_Cursor_Pos(int x, int y) {
  Win_Point p{x, y};
  Win_Rect r;
  if ((x == 0 && y == 0) || Z_Window == nullptr || !Win_Get_Client_Rect(Z_Window, &r)) {
    (void)Win_Get_Cursor_Pos(&p);
  } else {
    // In a window 300 high, y 10 becomes 289 before the conversion to screen coordinates.
    p.y = r.Height() - 1 - y;  // the bracket counts y upwards
    (void)Win_Client_To_Screen(Z_Window, &p);
  }
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
}

// Keys always count as handled here, though none is offered to a module: the parsed key is
// dropped.
int Main_Input_Main(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      if (Main_Console_Key(message, wparam, lparam)) return 1;
      // The toolkit keeps its own key state from what it parses.
      (void)Parse_Keyboard(window, message, wparam, lparam);
      return 1;
    case WM_KILLFOCUS: {
      Win_Point p;
      if (Win_Get_Cursor_Pos(&p)) {
        ZCursor_X = p.x;
        ZCursor_Y = p.y;
      }
      return 0;
    }
    default:
      return 0;
  }
}
