// Window classes and windows: creation, relations, styles, visibility,
// geometry, stored values and stacking.
//
// Geometry follows the rules the program's layout code was written for: the
// window rectangle includes the frame and caption that the style asks for
// (sizes from win_metrics.h); a child's position is in its parent's client
// coordinates, a top-level window's in screen coordinates. Client rectangles
// start at (0, 0).
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/win_messages.h"
#include "platform/window/win_types.h"

struct Win_Class {
  const char* name = nullptr;  // required, copied
  Win_Proc proc = nullptr;     // required
  std::uint32_t style = 0;     // CS_DBLCLKS lets the class receive double clicks
  // Colour the client area is filled with when a surface is (re)made,
  // 0x00BBGGRR; -1 leaves it black.
  long background = -1;
};

// [gui thread] Registers a class. 0 when the name or procedure is missing or
// the name is taken.
[[nodiscard]] int Win_Register_Class(const Win_Class& cls);
// [gui thread] 0 when unknown or windows of the class still exist.
int Win_Unregister_Class(const char* name);

// [any thread] Creates a window. With WS_CHILD `parent` is the parent, else
// the owner (may be NULL). CW_USEDEFAULT in x or width picks a default.
// Sends WM_CREATE (lparam: Win_Create_Info*; -1 from the procedure refuses
// the window), then WM_SIZE and WM_MOVE; shows it when WS_VISIBLE is set.
// NULL on failure. Destroyed by Win_Destroy_Window, or with its parent or
// owner, or by Win_Shutdown.
Win_Handle Win_Create_Window(const char* class_name, const char* title, std::uint32_t style,
                             std::uint32_t ex_style, int x, int y, int width, int height, Win_Handle parent,
                             int id, void* param);

// [any thread] Sends WM_DESTROY to the window and then to its children and
// owned windows, and frees them. 0 when the handle is not a live window.
int Win_Destroy_Window(Win_Handle window);

// [any thread] 1 when `window` is a live window of the layer.
int Win_Is_Window(Win_Handle window);

// Told of every window being destroyed, on the GUI thread, after the
// window's own WM_DESTROY and before its children go and its handle becomes
// invalid (a later window may get the same handle value): owners of
// per-window resources free them here.
using Win_Destroy_Listener = void (*)(Win_Handle window);
// [any thread] Adds a listener (adding one twice keeps one). 0 for NULL or
// when 8 listeners are registered already.
int Win_Add_Destroy_Listener(Win_Destroy_Listener listener);

// [any thread] Parent (children) or NULL.
Win_Handle Win_Get_Parent(Win_Handle window);
// [any thread] Owner (top-level windows) or NULL.
Win_Handle Win_Get_Owner(Win_Handle window);
// [any thread] The top-level window that contains `window` (itself when top-level).
Win_Handle Win_Get_Top_Level(Win_Handle window);
// [any thread] Re-parents without re-creating: NULL makes it a top-level
// window (its position stays where it was on the screen). 0 on a loop or bad handle.
int Win_Set_Parent(Win_Handle window, Win_Handle parent);

// [any thread] Style and extended style.
std::uint32_t Win_Get_Style(Win_Handle window);
std::uint32_t Win_Get_Ex_Style(Win_Handle window);
// [any thread] Changes both styles at run time. The window rectangle stays;
// the client area follows the new frame (WM_SIZE when its size changes),
// and WM_STYLECHANGED is sent. WS_CHILD cannot be changed this way (use
// Win_Set_Parent). 0 for a bad handle.
int Win_Set_Style(Win_Handle window, std::uint32_t style, std::uint32_t ex_style);

// [any thread] SW_* command; answers 1 when the window was visible before.
int Win_Show_Window(Win_Handle window, int command);
// [any thread] 1 when the window and all its ancestors are shown.
int Win_Is_Visible(Win_Handle window);
// [any thread] 1 when minimised.
int Win_Is_Minimized(Win_Handle window);
// [any thread] Enables or disables input (WM_ENABLE). Answers 1 when it was disabled before.
int Win_Enable_Window(Win_Handle window, int enable);
// [any thread] 1 when the window and its ancestors are enabled.
int Win_Is_Enabled(Win_Handle window);

// [any thread] Moves and sizes the window rectangle (WM_MOVE and WM_SIZE when
// they change). `repaint` invalidates the client area.
int Win_Move_Window(Win_Handle window, int x, int y, int width, int height, int repaint);
// [any thread] The window rectangle in screen coordinates.
int Win_Get_Window_Rect(Win_Handle window, Win_Rect* out);
// [any thread] The client rectangle: (0, 0, width, height).
int Win_Get_Client_Rect(Win_Handle window, Win_Rect* out);
// [any thread] Client to screen coordinates and back.
int Win_Client_To_Screen(Win_Handle window, Win_Point* point);
int Win_Screen_To_Client(Win_Handle window, Win_Point* point);
// [any thread] The window rectangle that gives a client area of `client`
// with these styles (client rectangle in, window rectangle out).
void Win_Adjust_Rect(Win_Rect* rect, std::uint32_t style, std::uint32_t ex_style);

// [any thread] Control id stored on the window.
int Win_Get_Id(Win_Handle window);
int Win_Set_Id(Win_Handle window, int id);
// [any thread] The user data slot; Set answers the previous value.
std::intptr_t Win_Get_User_Data(Win_Handle window);
std::intptr_t Win_Set_User_Data(Win_Handle window, std::intptr_t value);
// [any thread] Title; the string is a copy owned by the caller.
std::string Win_Get_Text(Win_Handle window);
int Win_Set_Text(Win_Handle window, const char* text);
// [any thread] The class name (a copy).
std::string Win_Get_Class_Name(Win_Handle window);

// [any thread] Raises the window to the top of its siblings (and a top-level
// window above the other top-level windows, below top-most ones).
int Win_Raise_Window(Win_Handle window);
// [any thread] Makes a top-level window top-most or not.
int Win_Set_Topmost(Win_Handle window, int topmost);
// [any thread] Children of `parent` (NULL: top-level windows) from top to bottom.
int Win_Get_Children(Win_Handle parent, Win_Handle* out, int capacity);

// [any thread] The active top-level window (NULL when none). Activating sends
// WM_ACTIVATE to the old and new windows and gives the new one the focus
// when the focus is not inside it. Answers the previous active window.
Win_Handle Win_Get_Active_Window();
Win_Handle Win_Set_Active_Window(Win_Handle window);
