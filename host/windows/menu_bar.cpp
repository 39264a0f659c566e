/*
 * Runs the menu bar and its four drop-downs through one window procedure, which tells the windows
 * apart by comparing handles with Main_Windows. A bar button's Value of 1 marks its drop-down as
 * open, and Main_Menu_Open and Main_Menu_Close_All keep button and window in step. Open_Flag is
 * separate: a press on the bar sets it, and from then on moving along the bar switches drop-downs
 * until they are closed. Main_Menu_Resize must have laid out the buttons, which sets Bar_Ready,
 * before they are drawn or hit-tested. What a drop-down contains is left to the File, Undo, Tool
 * and Mode menu functions.
 */
#include "host/windows/menu_bar.h"

#include <cstdio>

#include "core/model/model_variables.h"
#include "core/services/script_checks.h"
#include "host/windows/text_window.h"
#include "host/windows/window_set.h"
#include "host/input/input_routing.h"
#include "host/windows/menu_common.h"
#include "host/windows/menu_file.h"
#include "host/windows/menu_modes.h"
#include "host/windows/menu_tools.h"
#include "host/plugins/plugin_host.h"
#include "host/windows/windows_texts.h"
#include "platform/window/win_input.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/cursors.h"
#include "widgets/keys.h"

namespace {

constexpr const char* const* Bar_Names = windows_texts::Menu_Bar_Names;
// The character an Escape key types.
constexpr Win_WParam Escape_Character = 27;
// Main_Menu_Resize reads one name per button, so a shorter table would be read past its end.
static_assert(sizeof windows_texts::Menu_Bar_Names / sizeof *windows_texts::Menu_Bar_Names == Menu_Bar_Nb);

Buttons Bar[Menu_Bar_Nb];
bool Bar_Ready = false;
bool Open_Flag = false;

// The bar's buttons and the drop-downs' items draw on the window's canvas
// outside a paint (a press, a hover): that is put on screen at once, or a
// pressed button would look raised until the next unrelated paint.
void Show_Drawn(Win_Handle window) {
  if (window != nullptr) (void)Win_Flush_Surface(window);
}

// The null test matters: the slot of a drop-down not yet created is null too and would match. -1
// also covers the bar itself.
int Submenu_Index(Win_Handle window) {
  for (int i = 0; i < Menu_Bar_Nb; ++i)
    if (window != nullptr && Main_Windows.submenu[i] == window) return i;
  return -1;
}

void Hide_Submenu(int i) {
  Win_Handle w = Main_Windows.submenu[i];
  if (w == nullptr) return;
  (void)Win_Enable_Window(w, 0);
  (void)Win_Show_Window(w, SW_HIDE);
}

int Help_Key() { return Main_Help_Key(); }

// Offers the key in a fixed order: console, key parser, trace keys, help, then the text window,
// and Main_Key_Code last. Each taker ends the search, and a parsed key of 0 means nothing is left
// to act on.
void Key(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (Main_Console_Key(message, wparam, lparam)) return;
  const int key = Parse_Keyboard(window, message, wparam, lparam);
  if (key == 0) return;
  if (Main_Trace_Key(key)) return;
  const int help = Help_Key();
  // A help key of 0 means none is set, so every key then goes on as an ordinary one.
  if (help == 0 || key != help) {
    if (Main_Text_Key_From_Menu(key) == 0) (void)Main_Key_Code(key);
    return;
  }
  if (window == Main_Windows.menu) {
    // Subject 10 is the bar in general, 11 to 14 its buttons: with the pointer on the third button
    // the subject is 13.
    unsigned subject = 10;
    for (int i = 0; Bar_Ready && i < Menu_Bar_Nb; ++i)
      if (Bar[i].Select(Mouse_Hit_Test)) subject = 11 + i;
    Menu_Help(subject);
    return;
  }
  switch (Submenu_Index(window)) {
    case 0: Sub_Menu_File_Help(); break;
    case 1: Sub_Menu_Undo_Help(); break;
    case 2: Sub_Menu_Tool_Help(); break;
    case 3: Sub_Menu_Mode_Help(); break;
    default: break;
  }
}

// Hovering moves the focus only while the main window is the active one, so it does not pull the
// focus out of another window.
void Focus_If_Main_Active(Win_Handle window) {
  if (Win_Get_Active_Window() == hwnd) (void)Win_Set_Focus(window);
}

// Rebuilds the drop-down's items for the new size, then places it with 0, 0, which stands for the
// last main window size.
void Size(Win_Handle window, int w, int h) {
  if (window == Main_Windows.menu) {
    Main_Menu_Resize(window, w, h);
    return;
  }
  switch (Submenu_Index(window)) {
    case 0:
      (void)Main_Menu_File_Build(window, w, h);
      Main_Menu_File_Place(nullptr, 0, 0);
      break;
    case 1:
      (void)Main_Menu_Undo_Build(window, w, h);
      Main_Menu_Undo_Place(nullptr, 0, 0);
      break;
    case 2:
      (void)Main_Menu_Tool_Layout(window, w, h);
      Main_Menu_Tool_Place(nullptr, 0, 0);
      break;
    case 3:
      (void)Main_Menu_Mode_Build(window, w, h);
      Main_Menu_Mode_Place(nullptr, 0, 0);
      break;
    default: return;
  }
  // Drop-downs are created visible; this hides one that is sized while it is not the open one.
  if (Main_Menu_Open_Index() != Submenu_Index(window)) (void)Win_Show_Window(window, SW_HIDE);
}

// Begin and end bracket every path, even for an unknown window: Windows keeps sending WM_PAINT
// until the area has been validated.
void Paint(Win_Handle window) {
  (void)Win_Begin_Paint(window);
  if (window == Main_Windows.menu) {
    for (int i = 0; Bar_Ready && i < Menu_Bar_Nb; ++i) Bar[i].Draw();
  } else {
    switch (Submenu_Index(window)) {
      case 0: Main_Menu_File_Draw(); break;
      case 1: Main_Menu_Undo_Draw(); break;
      case 2: Main_Menu_Tool_Draw(); break;
      case 3: Main_Menu_Mode_Draw(); break;
      default: break;
    }
  }
  (void)Win_End_Paint(window);
}

void Pointer_Move(Win_Handle window) {
  Set_Curs_Arrow(window);
  if (window == Main_Windows.menu) {
    if (!Bar_Ready) return;
    // With a menu open, reaching another button opens its drop-down without a press. The Value
    // test stops each further move on the same button from opening it again.
    if (Open_Flag) {
      for (int i = 0; i < Menu_Bar_Nb; ++i)
        if (Bar[i].Select(Mouse_Drag) && Bar[i].Value != 1) {
          Main_Menu_Open(i);
          Focus_If_Main_Active(Main_Windows.submenu[i]);
        }
    } else {
      Focus_If_Main_Active(window);
      for (Buttons& b : Bar) (void)b.Select(Mouse_Drag);
    }
    return;
  }
  switch (Submenu_Index(window)) {
    case 0: Main_Menu_File_Hover(); break;
    case 1: Main_Menu_Undo_Hover(); break;
    case 2: Main_Menu_Tool_Hover(); break;
    case 3: Main_Menu_Mode_Hover(); break;
    default: break;
  }
}

void Button_Down(Win_Handle window) {
  if (window == Main_Windows.menu) {
    // A press on the button of an open drop-down leaves it open; it does not toggle.
    for (int i = 0; Bar_Ready && i < Menu_Bar_Nb; ++i)
      if (Bar[i].Select(Mouse_Press)) {
        Main_Menu_Open(i);
        if (Main_Windows.submenu[i] != nullptr) (void)Win_Set_Focus(Main_Windows.submenu[i]);
        Open_Flag = true;
        break;
      }
    return;
  }
  switch (Submenu_Index(window)) {
    case 0:
      // An answer of 0 from the File menu asks to quit. The request is posted to the main window,
      // so this click is finished before the close is handled there.
      if (Main_Menu_File_Click() == 0 && hwnd != nullptr) (void)Win_Post_Message(hwnd, WM_CLOSE, 0, 0);
      break;
    case 1: (void)Main_Menu_Undo_Click(); break;
    case 2: (void)Main_Menu_Tool_Click(); break;
    case 3: (void)Main_Menu_Mode_Click(); break;
    default: break;
  }
}

}  // namespace

Win_Result WndProc_Menu(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, windows_texts::WndProc_Menu_Msg_0x, message);
  switch (message) {
    case WM_DESTROY:
      if (window == Main_Windows.menu) {
        Main_Windows.menu = nullptr;
        // The buttons were set up for the destroyed window, so they must not be drawn until
        // Main_Menu_Resize runs for a new bar.
        Bar_Ready = false;
      }
      if (int i = Submenu_Index(window); i >= 0) Main_Windows.submenu[i] = nullptr;
      Win_Post_Quit_Message(0);
      return 0;
    case WM_CLOSE:
      // Escape typed in the bar or a drop-down (the key parser closes the
      // window it was typed in). Destroying a menu window ends the program,
      // past the main window's close request and its question about unsaved
      // labels: close the drop-downs instead.
      Main_Menu_Close_All();
      return 0;
    case WM_SIZE:
      Size(window, static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF));
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      Key(window, message, wparam, lparam);
      return 0;
    case WM_MOUSEMOVE:
      // The position is stored before any hit test, because Select is told only the kind of mouse
      // event and not where it happened.
      Main_Store_Pointer(window, lparam);
      Pointer_Move(window);
      Show_Drawn(window);
      return 0;
    case WM_LBUTTONDOWN:
      Main_Store_Pointer(window, lparam);
      Button_Down(window);
      Show_Drawn(window);
      return 0;
    case WM_LBUTTONUP:
      Main_Store_Pointer(window, 0);
      return 0;
    case WM_CREATE:
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

// A quarter of the width each, with the last button taking the remainder: width 1003 gives b =
// 250, three buttons 249 wide and a last one at 750 that is 251 wide. An empty size or null bar
// keeps the previous layout.
void Main_Menu_Resize(Win_Handle bar, int width, int height) {
  Error_Fct(hwnd, Level_Trace_1, windows_texts::In_Main_Menu_Resize_Wind_0x,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(bar)), width, height);
  if (bar == nullptr || width <= 0 || height <= 0) return;
  const Menu_Sizes s = Main_Menu_Sizes();
  const int b = width / 4;
  for (int i = 0; i < Menu_Bar_Nb; ++i) {
    Buttons& button = Bar[i];
    button.Name = Bar_Names[i];
    button.X = static_cast<short>(i * b);
    button.Y = 1;
    button.W = static_cast<short>(i == Menu_Bar_Nb - 1 ? width - 3 * b - 2 : b - 1);
    button.H = static_cast<short>(height - 2);
    button.Font_Name = s.title_font;
    button.Font_Weight = s.title_weight;
    button.Font_Size = static_cast<short>(s.title_scale);
    button.Border = static_cast<short>(s.border);
    button.Init(bar);
  }
  Bar_Ready = true;
}

// Closes the others first, so that one drop-down at most is open. Before the bar is laid out only
// the state and the windows change, and no button is redrawn.
void Main_Menu_Open(int i) {
  if (i < 0 || i >= Menu_Bar_Nb) return;
  for (int j = 0; j < Menu_Bar_Nb; ++j)
    if (j != i && Bar[j].Value == 1) {
      Bar[j].Value = 0;
      if (Bar_Ready) Bar[j].Adjust();
      Hide_Submenu(j);
    }
  Bar[i].Value = 1;
  if (Bar_Ready) Bar[i].Adjust();
  Show_Drawn(Main_Windows.menu);
  // SW_SHOWNA shows the window without activating it, so the main window stays active; callers
  // that want the focus there set it themselves.
  if (Win_Handle w = Main_Windows.submenu[i]) {
    (void)Win_Enable_Window(w, 1);
    (void)Win_Show_Window(w, SW_SHOWNA);
  }
}

void Main_Menu_Close_All() {
  for (int j = 0; j < Menu_Bar_Nb; ++j)
    if (Bar[j].Value == 1) {
      Bar[j].Value = 0;
      if (Bar_Ready) Bar[j].Adjust();
      Hide_Submenu(j);
    }
  Show_Drawn(Main_Windows.menu);
  // Without this, merely moving over the bar would open a drop-down again.
  Open_Flag = false;
}

int Main_Menu_Open_Index() {
  for (int j = 0; j < Menu_Bar_Nb; ++j)
    if (Bar[j].Value == 1) return j;
  return -1;
}

// Null before the bar is laid out and for an index outside 0 to 3, so callers must test the
// answer.
Buttons* Main_Menu_Bar_Button(int i) { return Bar_Ready && i >= 0 && i < Menu_Bar_Nb ? &Bar[i] : nullptr; }

// Example: `which` 5 rebuilds File and Tools. The null window and zero sizes leave the choice of
// both to the build functions, and bits above 3 have no effect.
void Main_Menu_Rebuild(unsigned which) {
  if (which & 1u) {
    (void)Main_Menu_File_Build(nullptr, 0, 0);
    Main_Menu_File_Place(nullptr, 0, 0);
  }
  if (which & 2u) {
    (void)Main_Menu_Undo_Build(nullptr, 0, 0);
    Main_Menu_Undo_Place(nullptr, 0, 0);
  }
  if (which & 4u) {
    (void)Main_Menu_Tool_Layout(nullptr, 0, 0);
    Main_Menu_Tool_Place(nullptr, 0, 0);
  }
  if (which & 8u) {
    // The Modes menu is reset before it is built again; the other three are simply rebuilt.
    Main_Menu_Mode_Reset();
    (void)Main_Menu_Mode_Build(nullptr, 0, 0);
    Main_Menu_Mode_Place(nullptr, 0, 0);
  }
  for (int i = 0; i < Menu_Bar_Nb; ++i)
    if ((which & (1u << i)) && Main_Windows.submenu[i] != nullptr) (void)Win_Invalidate(Main_Windows.submenu[i]);
}

void Main_Menu_Place_All(int width, int height) {
  Main_Menu_File_Place(nullptr, width, height);
  Main_Menu_Undo_Place(nullptr, width, height);
  Main_Menu_Tool_Place(nullptr, width, height);
  Main_Menu_Mode_Place(nullptr, width, height);
}

void Main_Menu_Save_Current(FILE* file) {
  (void)Main_Tool_Save(file);
  (void)Main_Module_Save(file);
}

void Main_Menus_Follow_Focus(bool locked) {
  // The test spares the bar a redraw on focus changes that find nothing open.
  if (Main_Menu_Open_Index() >= 0) Main_Menu_Close_All();
  if (locked) return;
  for (int i = 0; Bar_Ready && i < Menu_Bar_Nb; ++i) Bar[i].Deselect();
}

// Key-down comes before the character and is only taken, not acted on. If it closed the
// drop-downs, the character would find none open, get 0 here and go on to close a window.
int Main_Menu_Escape(unsigned message, Win_WParam wparam) {
  const bool escape = ((message == WM_KEYDOWN || message == WM_KEYUP) && wparam == VK_ESCAPE) ||
                      (message == WM_CHAR && wparam == Escape_Character);
  if (!escape || Main_Menu_Open_Index() < 0) return 0;
  // The key's character is what the windows act on (the key parser closes
  // the window it was typed in): the drop-downs close on it, so neither
  // part of the key reaches a window once they are gone.
  if (message == WM_CHAR) Main_Menu_Close_All();
  return 1;
}

// Besides freeing the menus, this clears the bar's state, so no drop-down counts as open and the
// buttons stay unused until the next Main_Menu_Resize. The window handles are left alone.
void Main_Menu_Release() {
  Main_Menu_Mode_Reset();
  Main_Tool_Free();
  Main_Menu_Undo_Free();
  Main_Menu_Free();
  for (Buttons& b : Bar) b.Value = 0;
  Bar_Ready = false;
  Open_Flag = false;
}
