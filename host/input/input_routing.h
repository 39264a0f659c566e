// How pointer, key and wheel input of the image windows and the module
// panels reaches the modules: the lock bits, the button codings, the wheel
// accumulators, the focus and the key bindings. [gui thread] throughout.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

struct Module_Functions;
struct Vorlan_Window;

// Ctrl+0 ... Ctrl+9 as the widget kit codes them: in every host window
// they set the trace level.
inline constexpr int Trace_Key_First = 560;
inline constexpr int Trace_Key_Last = 569;

// [gui thread] What sets the trace level from such a key; start-up installs
// it (NULL: the keys do nothing).
void Main_Trace_Key_Set(void (*set_level)(int key));
// [gui thread] 1 when `key` is Ctrl with a digit: it went to the installed
// setter, and nothing else may take it.
int Main_Trace_Key(int key);

// What the windows do when the focus moves: close the open drop-downs, and
// unless the focus is locked (`locked` 0) take away their hover looks.
// Start-up installs it; NULL: nothing.
void Main_Focus_Follower_Set(void (*follow)(bool locked));

// What is done with a key message that reached one of the host's windows
// before the window parses it: `at` is where the pointer was on the screen
// as the key was typed; it answers 1 when the key was taken (an Escape while
// a drop-down is open closes the drop-downs; a key typed with the pointer
// over the console is the console's), 0 to leave the key to its window.
// Start-up installs it; NULL: every window keeps its keys.
using Main_Console_Key_Fct = int (*)(unsigned message, Win_WParam wparam, Win_LParam lparam, Win_Point at);
void Main_Console_Keys_Set(Main_Console_Key_Fct take);
// [gui thread] Offers the key message being handled (taken from the queue:
// its pointer place is the layer's message position) to the console first.
// Every key path of the host's windows asks this before it parses the key:
// keys typed with the pointer over the console are script text, whichever
// window had the keyboard (it follows the pointer's moves, and none is seen
// when a drop-down lies over the console or the windows change under a
// pointer that stays put). 1 when the console took it.
int Main_Console_Key(unsigned message, Win_WParam wparam, Win_LParam lparam);

// Where the windows keep the module panels, for finding a panel's owner:
// the stored panel of mode module `index` of `category`, and of the n-th tool
// with a panel (in the order the tool windows were made). NULL when none is
// stored, which lets any window of the module through (its panel is being
// made). Start-up installs it; without one every panel is the current
// module's or the first tool's.
struct Main_Panel_Lookup {
  Win_Handle (*mode_panel)(int category, int index) = nullptr;
  Win_Handle (*tool_panel)(int n) = nullptr;
};
void Main_Panel_Lookup_Set(const Main_Panel_Lookup& lookup);

// [gui thread] Puts on screen what the module panels drew outside a paint
// and outside their own input since they were last shown: a script line, a
// variable's change or an update pass that changes a mode's value redraws
// its panel's widgets then, and without this the panel would show the old
// value until the pointer came over it. The main loop calls it when idle.
void Main_Show_Panel_Drawing();

// [gui thread] Stores the position of a mouse message of `window` in
// ZCursor_X/ZCursor_Y as a screen position; (0, 0) takes the cursor
// position.
void Main_Store_Pointer(Win_Handle window, Win_LParam lparam);

// Bits of $INTERFACE_LOCK_ACTION: input blocked in these kinds of window.
inline constexpr int Input_Lock_Mode = 0x01;
inline constexpr int Input_Lock_Tool = 0x02;
inline constexpr int Input_Lock_Ima = 0x04;

// The three wheel accumulators.
enum Input_Wheel_Kind : int { Input_Wheel_Ima = 0, Input_Wheel_Mode = 1, Input_Wheel_Tool = 2 };

// One entry of $KEY_CODE as the key module keeps it.
struct Main_Key_Binding {
  std::int32_t code;
  char* script;
};

// Adds `delta` to accumulator `kind` and answers the whole clicks it now
// holds (0 while its magnitude is below 120); the remainder keeps its sign.
int Main_Wheel_Add(int kind, int delta);
// The accumulator's value (tests).
int Main_Wheel_Rest(int kind);
// Empties the three accumulators (tests).
void Main_Wheel_Reset();

// The mouse flag word of an image window from a message's key-state:
// buttons as 0x10/0x20/0x40, exactly left + right reported as right alone
// and left + middle + right as middle + right, applied to `base | buttons`.
int Main_Ima_Flags(int base, unsigned key_state);

// The flag word of a double click, from the buttons held now: 0x12 with
// the left button, else 0x02, plus 0x20 middle and 0x40 right.
int Main_Double_Click_Flags();
// The cursor position in `window`'s bottom-up client coordinates.
Win_Point Main_Cursor_In(Win_Handle window);
// The position of a mouse message in bottom-up client coordinates; (0, 0)
// takes the cursor position when `zero_is_cursor`.
Win_Point Main_Message_Point(Win_Handle window, Win_LParam lparam, bool zero_is_cursor);

// $INTERFACE_LOCK_ACTION by value (0 when not registered).
int Main_Input_Lock();
// The key code named by $INTERFACE_HELP_KEY, 0 when none.
int Main_Help_Key();

// The module of Vorlan_Module_Cur, NULL when none is current.
Module_Functions* Main_Current_Module();

// The data-model window of an image window: entry id - 101 of $WINDOW_PT
// when that entry's handle is this window, else NULL.
Vorlan_Window* Main_Registered_Window(Win_Handle window);

// Image window input (everything but destroy). 1 when handled, with the
// procedure's answer in *result; 0 leaves the message to the caller.
int Main_Input_Ima(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam, Win_Result* result);
// Input of a module panel of the mode (`mode`) or tool window, as above. 0
// also when the panel has no owner.
int Main_Input_Panel(bool mode, Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam,
                     Win_Result* result);

// Gives `window` the focus and tells every module the pointer left it,
// unless $INTERFACE_LOCK_FOCUS holds; open drop-downs close in any case.
void Main_Focus(Win_Handle window);
// Runs the script line bound to `key` in $KEY_CODE: 0 when one ran, else
// `key`.
int Main_Key_Code(int key);
// Stores (x, y) of the drawing bracket's window as a screen position in
// ZCursor_X/ZCursor_Y; (0, 0) takes the cursor position.
void Main_Set_Cursor_Pos(int x, int y);

// The main window's own key and focus messages: keys typed over the console
// are its own (Main_Console_Key), the others only feed the keyboard parser;
// losing the focus stores the cursor position. 1 when handled.
int Main_Input_Main(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);
