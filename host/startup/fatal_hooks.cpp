#include "host/startup/fatal_hooks.h"

#include "host/startup/log_sink.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"

int Main_Fatal_Wait() {
  if (!Win_Is_Gui_Thread()) return 0;
  if (Win_Gui_Call_Running() == 1) return 1;
  // A quit is not for this loop: only the first failing thread ends the
  // program. Without a window layer no other thread asks anything of this one.
  Win_Msg msg;
  while (Win_Get_Message(&msg, nullptr, 0, 0) >= 0) (void)Win_Dispatch_Message(&msg);
  return 0;
}

void Main_Fatal_End() {
  if (Win_Is_Gui_Thread()) {
    Main_Log_Drain();
    return;
  }
  (void)Win_Call_On_Gui([] { Main_Log_Drain(); });
}
