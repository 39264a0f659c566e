// The progress window: creation, layout and the window procedure. Runs on
// the GUI thread only.
#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"
#include "widgets/progressbar/progress_internal.h"

namespace {

// Outer size handed to Win_Create_Window; Layout works from the client rectangle measured
// afterwards.
constexpr int Window_W = 400;
constexpr int Window_H = 250;

// Wheel clicks not yet turned into console lines, shared by all windows.
int Wheel_Rest = 0;

// Null until On_Create has stored the object and again once On_Destroy has cleared it, so callers
// test the answer.
Progress* Object_Of(Win_Handle window) { return reinterpret_cast<Progress*>(Win_Get_User_Data(window)); }

// Places the widgets for a client area of w × h, on creation and again at each WM_SIZE. The rows
// have fixed heights except the console, which takes what is left and ends SPACE short of the
// title box at h - 45.
void Layout(Progress& p, int w, int h) {
  p.Bottom_Box.X = 5;
  p.Bottom_Box.Y = 5;
  p.Bottom_Box.W = static_cast<short>(w - 10);
  p.Bottom_Box.H = static_cast<short>(2 * SPACE + BUT_DIM);
  p.Bottom_Box.Flags = Tools_Disabled;
  p.Bottom_Box.Init(p.Handle);

  // Bottom_Box is BUT_DIM plus two SPACEs high, so this inset leaves a margin of SPACE around the
  // button on all four sides.
  p.Cancel_Button.X = static_cast<short>(SPACE + 5);
  p.Cancel_Button.Y = static_cast<short>(SPACE + 5);
  p.Cancel_Button.W = static_cast<short>(w - 10 - 2 * SPACE);
  p.Cancel_Button.H = BUT_DIM;
  p.Cancel_Button.Name = "Cancel";
  p.Cancel_Button.Set_Color(200, 200, 100);
  p.Cancel_Button.Init(p.Handle);

  const int bar_y = 2 * SPACE + BUT_DIM + SPACE + 5;
  p.Bar_Box.X = 5;
  p.Bar_Box.Y = static_cast<short>(bar_y);
  p.Bar_Box.W = static_cast<short>(w - 10);
  p.Bar_Box.H = 14;
  p.Bar_Box.Flags = Tools_Flat | Tools_Disabled;
  p.Bar_Box.Border = 2;
  p.Bar_Box.Init(p.Handle);

  p.Console.X = 5;
  p.Console.Y = static_cast<short>(bar_y + 14 + SPACE);
  p.Console.W = static_cast<short>(w - 10);
  p.Console.H = static_cast<short>((h - 45) - 14 - bar_y - 2 * SPACE);
  p.Console.Flags = Texts_Bar_V;
  p.Console.Font_Size = 14;
  p.Console.Init(p.Handle);

  p.Title_Box.X = 5;
  p.Title_Box.Y = static_cast<short>(h - 45);
  p.Title_Box.W = static_cast<short>(w - 10);
  p.Title_Box.H = 40;
  p.Title_Box.Flags = Tools_Disabled | Tools_Text_VCenter;
  p.Title_Box.Font_Size = 16;
  p.Title_Box.Set_Color(160, 160, 50);
  p.Title_Box.Name = p.Title_Text;  // not owned: State bit 2 stays clear
  p.Title_Box.Init(p.Handle);
}

void Layout_Client(Progress& p) {
  Win_Rect r;
  if (Win_Get_Client_Rect(p.Handle, &r) != 1) return;
  Layout(p, r.right - r.left, r.bottom - r.top);
}

// Bottom_Box goes before Cancel_Button because the button lies inside it. Bar_Box.Draw paints the
// box only; the bar itself comes from Progress_Bar_Redraw.
void Draw_All(Progress& p) {
  p.Bottom_Box.Draw();
  p.Title_Box.Draw();
  p.Bar_Box.Draw();
  p.Console.Draw();
  p.Cancel_Button.Draw();
}

// The widgets' Select calls get no coordinates, so the message's point has to be stored here
// before they run.
void Store_Cursor(Win_Handle window, Win_LParam lparam) {
  if (Z_Draw_Begin(window) != 1) return;
  Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
  Z_Draw_End();
}

Win_Result On_Create(Win_Handle window) {
  auto* p = new (std::nothrow) Progress;
  if (p == nullptr) return -1;
  p->Handle = window;
  Win_Set_User_Data(window, reinterpret_cast<std::intptr_t>(p));
  // The pointer is read back because every later message depends on finding it there.
  if (Object_Of(window) != p) {
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Trace, "Failed in SetWindowLong()");
    delete p;
    return -1;
  }
  // Handle is already set, so an update call that finds the object live has a window to post to.
  progress_internal::Add_Live(p);
  Win_Enable_Window(window, 1);
  Win_Show_Window(window, SW_SHOW);
  Layout_Client(*p);
  p->Console.Cleanup();
  Win_Set_Topmost(window, 0);
  return 0;
}

// Remove_Live waits for Live_Lock, which an update call holds from its check to its post, so the
// delete cannot fall in the middle of one. The caller must not hold Object_Lock: an update takes
// Live_Lock first and would deadlock with it, and the lock itself dies with the object.
void On_Destroy(Win_Handle window) {
  Progress* p = Object_Of(window);
  if (p == nullptr) return;
  // Once out of the live set no update call can reach the object.
  progress_internal::Remove_Live(p);
  Win_Set_User_Data(window, 0);
  delete p;
}

}  // namespace

// Update calls change fields and post; the handlers here read the current fields, so what is drawn
// is the latest state and not a value carried by the message.
Win_Result WndProcProgress(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message == WM_CREATE) return On_Create(window);
  Progress* p = Object_Of(window);
  if (p == nullptr) return Win_Default_Proc(window, message, wparam, lparam);
  switch (message) {
    case WM_CHAR:
      return 0;
    case WM_DESTROY:
      On_Destroy(window);
      return 0;
    case WM_SIZE: {
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      Layout_Client(*p);
      Draw_All(*p);
      return 0;
    }
    case WM_PAINT: {
      Win_Begin_Paint(window);
      {
        std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
        Draw_All(*p);
        Progress_Bar_Redraw(&p->Bar_Box, p->Bar_Value, p->Bar_Total);
      }
      Win_End_Paint(window);
      return 0;
    }
    case WM_CLOSE: {
      // The worker decides when to stop; the window waits for Progress_End.
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      // Atomic because Progress_Abort reads it without taking Object_Lock.
      p->Abort = 1;
      p->Console.Write("closing...");
      return 0;
    }
    case WM_MOUSEMOVE: {
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      Store_Cursor(window, lparam);
      p->Console.Select(Mouse_Move, 0, 0);
      p->Cancel_Button.Select(Mouse_Move);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (Win_Get_Focus() != window) Win_Set_Focus(window);
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      Store_Cursor(window, lparam);
      // Cancelling only raises the flag: the window stays until Progress_End.
      if (p->Cancel_Button.Select(Mouse_Press) != 0) {
        p->Cancel_Button.Value = 1;
        p->Cancel_Button.Adjust();
        p->Abort = 1;
        p->Console.Write("cancel...");
      }
      p->Console.Select(Mouse_Press, 0, 0);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      Wheel_Rest += Win_Wheel_Delta(wparam);
      if (Wheel_Rest >= 120 || Wheel_Rest <= -120) {
        std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
        // Deltas of 50, 50 and 50 add up to 150: the console scrolls by -1 and 30 is kept.
        // Division truncates toward zero, so -150 gives +1 and keeps -30.
        p->Console.Scroll(-(Wheel_Rest / 120));
        Wheel_Rest %= 120;
      }
      return 0;
    }
    case WM_PROGRESS_VALUE: {
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      // Updates post while holding Object_Lock, so the change behind each message discarded here
      // is already in the fields drawn below.
      Win_Discard_Messages(window, WM_PROGRESS_VALUE, WM_PROGRESS_VALUE);
      if (Win_Is_Minimized(window) == 0) {
        Progress_Bar_Redraw(&p->Bar_Box, p->Bar_Value, p->Bar_Total);
        // Position runs from 0 to Bar_Box.W, the range Progress_PingPong folds it into. The
        // painter scales it to the room left beside the ball: on a box 380 wide and 14 high,
        // position 190 shifts it by 366 * 190 / 380 = 183.
        if (p->PingPong_Dir != 0) Progress_Bar_PingPong(&p->Bar_Box, p->PingPong_Pos, p->Bar_Box.W);
      }
      return 0;
    }
    case WM_PROGRESS_END:
      // This leads to On_Destroy, which frees p, so p is not used afterwards and no Object_Lock is
      // held here.
      Win_Destroy_Window(window);
      return 0;
    case WM_PROGRESS_HIGHLIGHT: {
      Progress_Callback callback = progress_internal::HighLight_Callback.load();
      void* data = nullptr;
      {
        std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
        data = p->HighLight_Data;
      }
      // Called with the lock released: a callback that makes an update call would otherwise take
      // Live_Lock while holding Object_Lock, against the lock order.
      if (callback != nullptr) callback(data, -1);
      return 0;
    }
    case WM_PROGRESS_TITLE: {
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      // Name points at Title_Text, so redrawing is enough to show the new text.
      p->Title_Box.Draw();
      return 0;
    }
    case WM_PROGRESS_TOTAL:
      p->Bar_Box.Draw();
      return 0;
    case WM_PROGRESS_WRITE: {
      std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
      // One message drains all waiting lines, and a later one may find none. The lines are already
      // formatted, so they pass through "%s" to keep a percent sign in them literal.
      for (int i = 0; i < p->Queued_Count; ++i) p->Console.Write("%s", p->Queued_Lines[i]);
      p->Queued_Count = 0;
      return 0;
    }
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

void* Progress_Init(Win_Handle parent, const char* window_title, const char* title, Progress_Callback callback,
                    char topmost) {
  // Only the GUI thread runs window procedures: a window made for another
  // thread would never be drawn by it.
  if (Win_Is_Gui_Thread() != 1) {
    Error_Fct(hwnd, Level_Warning, "Progress_Init: must be called on the GUI thread");
    return nullptr;
  }
  // Applies to windows already open as well; null turns highlighting off for all of them.
  progress_internal::HighLight_Callback = callback;
  Win_Rect r;
  if (parent == nullptr || Win_Get_Window_Rect(parent, &r) != 1) r = Win_Rect{};
  // 200 is half of Window_W. A parent spanning 100 to 900 gives 500 - 200 = 300; one spanning 100
  // to 300 gives 0, which is raised to its left edge, 100.
  int x = (r.left + r.right) / 2 - 200;
  if (x < r.left) x = r.left;
  int y = (r.top + r.bottom) / 2 - 200;
  if (y < r.top) y = r.top;
  const char* name = window_title != nullptr ? window_title : "";
  Error_Fct(hwnd, Level_Trace, "creating window: %d %d %s %08x", x, y, name,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Kest_Instance)));
  Win_Handle window =
      Win_Create_Window("Progress", name, WS_OVERLAPPEDWINDOW, 0, x, y, Window_W, Window_H, nullptr, 0, nullptr);
  if (window == nullptr) {
    Error_Fct(hwnd, Level_Warning, "file:%s line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Warning, "Unable to create Progress Window");
    return nullptr;
  }
  // Has to follow creation, since On_Create switches top-most off.
  if (topmost != 0) Win_Set_Topmost(window, 1);
  Progress* p = Object_Of(window);
  if (p == nullptr) {
    Error_Fct(hwnd, Level_Warning, "file:%s line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Warning, "Failed in GetWindowLong()");
    Win_Destroy_Window(window);
    return nullptr;
  }
  // Copies the text into the object, with null becoming an empty title, and posts the redraw.
  Progress_Title(p, title);
  return p;
}
