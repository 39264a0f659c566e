// The main window's procedure: the log ring's wake-up, the close request and
// the work start-up posts to itself.
#include "host/input/drop_files.h"
#include "host/windows/general_windows.h"
#include "host/input/input_routing.h"
#include "host/startup/log_sink.h"
#include "host/startup/shutdown.h"
#include "host/startup/startup.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "support/utilcore/identity.h"

Win_Result WndProc_Main(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  switch (message) {
    case WM_VORLAN_LOG:
      Main_Log_Drain();
      return 0;
    case WM_CLOSE:
      (void)Main_Close_Request();
      return 0;
    case WM_DESTROY:
      // Destroyed by someone else than shutdown: the program cannot go on
      // without its main window, whatever the save question answers.
      if (window == hwnd) {
        hwnd = nullptr;
        Win_Post_Quit_Message(0);
      }
      return 0;
    case WM_VORLAN_STARTUP:
      Main_Startup_Script();
      return 0;
    case WM_MOVE:
      if (window == hwnd) Main_Window_Moved(static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF));
      return 0;
    case WM_SIZE:
      if (window == hwnd) Main_Window_Sized(static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF));
      return 0;
    case WM_VORLAN_FLOAT:
      Main_Apply_Floating();
      return 0;
    case WM_VORLAN_CRASH:
      Main_Crash_Journal_Offer();
      return 0;
    case WM_DROPFILES:
      Main_DragAndDrop(Win_Drop_From_WParam(wparam));
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_KILLFOCUS:
      if (Main_Input_Main(window, message, wparam, lparam)) return 0;
      return Win_Default_Proc(window, message, wparam, lparam);
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}
