// Input state: focus, mouse capture, key and button state, cursors, the
// cursor position, the clipboard and dropped files.
#pragma once

#include <string>
#include <vector>

#include "platform/window/win_types.h"

// [any thread] Keyboard focus: key messages go to this window. Set sends
// WM_KILLFOCUS and WM_SETFOCUS and answers the previous focus (NULL also
// when `window` is not live, which changes nothing). NULL takes the focus away.
Win_Handle Win_Get_Focus();
Win_Handle Win_Set_Focus(Win_Handle window);

// [any thread] Mouse capture: while set, every mouse message goes to this
// window in its client coordinates. Set answers the previous capture.
Win_Handle Win_Get_Capture();
Win_Handle Win_Set_Capture(Win_Handle window);
int Win_Release_Capture();

// [any thread] 1 when the key or button (VK_LBUTTON, VK_SHIFT, VK_LSHIFT ...)
// is down at this moment.
int Win_Key_Down_Now(unsigned vk);

// [gui thread] State of a key as of the last message taken from the queue:
// 0x80 when down, plus 0x01 for the toggle of a lock key.
int Win_Key_State(unsigned vk);

// Cursor shapes.
enum class Win_Cursor { Unset, Arrow, Cross, Wait, IBeam, Size_NS, Size_WE, Size_NWSE, Size_NESW, Size_All, Hand, No };

// [any thread] Shows `cursor` over the program's windows; answers the shape shown before.
Win_Cursor Win_Set_Cursor(Win_Cursor cursor);
// [any thread] The shape shown now.
Win_Cursor Win_Get_Cursor();

// [any thread] Cursor position in screen coordinates.
int Win_Get_Cursor_Pos(Win_Point* out);
// [any thread] Moves the pointer (warps it on a display).
int Win_Set_Cursor_Pos(int x, int y);

// [any thread] Puts text on the clipboard. 0 on failure.
int Win_Clipboard_Set_Text(const std::string& text);
// [any thread] Text of the clipboard; 0 when there is none (out is emptied).
int Win_Clipboard_Get_Text(std::string* out);

// Dropped files: WM_DROPFILES carries a drop handle in wparam.
struct Win_Drop;
// [any thread] Lets `window` (and its children, when they do not accept
// themselves) receive dropped files.
int Win_Accept_Files(Win_Handle window, int accept);
// [gui thread] Number of dropped paths; 0 for NULL.
int Win_Drop_Count(const Win_Drop* drop);
// [gui thread] Path `index` (a copy); "" out of range.
std::string Win_Drop_Path(const Win_Drop* drop, int index);
// [gui thread] Where the drop happened, client coordinates of the target.
Win_Point Win_Drop_Point(const Win_Drop* drop);
// [gui thread] Frees the drop; the procedure receiving WM_DROPFILES owns it.
// A drop never taken from the queue is freed with the queue.
void Win_Drop_Finish(Win_Drop* drop);
// [gui thread] The drop of a WM_DROPFILES wparam.
inline Win_Drop* Win_Drop_From_WParam(Win_WParam wparam) { return reinterpret_cast<Win_Drop*>(wparam); }

// [any thread] 1 when the backend has pen or touch input; never, so far:
// callers report WIN_NO_PEN_TOUCH_TEXT (win_metrics.h).
int Win_Pen_Touch_Available();
