#include "host/startup/main_loop.h"

#include <cerrno>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/critical_region.h"
#include "core/model/model_variables.h"
#include "core/services/progress_strip.h"
#include "core/services/read_run.h"
#include "host/startup/read_preview.h"
#include "host/startup/startup_texts.h"
#include "host/startup/update_passes.h"
#include "platform/os/os_thread.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_busy.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/syst_message.h"


namespace {

// More than the program's windows: bounds the first paints.
constexpr int Main_First_Paints_Max = 256;

// The update words drained since the last idle moment, for pass B.
std::uint64_t Pending_B = 0;

std::uint64_t* Flag_Word(const char* name) { return static_cast<std::uint64_t*>(Model_Variable_Address(name)); }

// The serving of read runs, for the loop's life.
class Read_Serve_Installed {
 public:
  Read_Serve_Installed() { Read_Run_Install(&Main_Read_Serve); }
  ~Read_Serve_Installed() { Read_Run_Install(nullptr); }
  Read_Serve_Installed(const Read_Serve_Installed&) = delete;
  Read_Serve_Installed& operator=(const Read_Serve_Installed&) = delete;
};

unsigned Quarter(std::uint64_t word, int k) { return static_cast<unsigned>((word >> (16 * k)) & 0xFFFFu); }

// The broadcasts OR into the words inside "Critical_Region"; reading and
// clearing them there too keeps a bit set meanwhile from being lost.
std::uint64_t Take(std::uint64_t* word) {
  if (word == nullptr) return 0;
  Access_Guard lock("Main_Redraw_Pump");
  if (!lock) return 0;
  std::uint64_t value = *word;
  *word = 0;
  return value;
}

std::uint64_t Read(std::uint64_t* word) {
  if (word == nullptr) return 0;
  Access_Guard lock("Main_Loop");
  return lock ? *word : 0;
}

void Clear_Bits(std::uint64_t* word, std::uint64_t bits) {
  Access_Guard lock("Main_Redraw_Pump");
  if (lock) *word &= ~bits;
}

std::uint64_t Draw(std::uint64_t (*pass)(std::uint64_t), std::uint64_t redraw, std::uint64_t half) {
  if (pass == nullptr) return redraw & half;
  return pass(redraw);
}

}  // namespace

std::uint64_t Main_Redraw_Pump(std::uint64_t* flag_update, std::uint64_t* flag_redraw) {
  return Main_Redraw_Pump(flag_update, flag_redraw, Main_Draw_Hooks(), Main_Update_Hooks());
}

std::uint64_t Main_Redraw_Pump(std::uint64_t* flag_update, std::uint64_t* flag_redraw, const Host_Draw_Hooks& draw,
                               const Host_Update_Hooks& update) {
  std::uint64_t handled = 0;
  while (Read(flag_update) != 0) {
    if (Win_Is_Gui_Thread()) (void)Win_Discard_Messages(nullptr, WM_VORLAN_UPDATE, WM_VORLAN_REDRAW);
    std::uint64_t word = Take(flag_update);
    if (word == 0) break;
    Main_Update_A(word, update);
    handled |= word;
  }
  if (flag_redraw == nullptr) return handled;
  std::uint64_t redraw = Read(flag_redraw);
  if (redraw & REDRAW_2D_HALF) Clear_Bits(flag_redraw, Draw(draw.draw_2d, redraw, REDRAW_2D_HALF));
  redraw = Read(flag_redraw);
  if (redraw & REDRAW_3D_HALF) Clear_Bits(flag_redraw, Draw(draw.draw_3d, redraw, REDRAW_3D_HALF));
  return handled;
}

void Main_Read_Serve(int done) {
  (void)Win_Serve_Busy();
  (void)Read_Preview_Serve(done);
}

int Main_Loop(Win_Handle main_window) {
  const Read_Serve_Installed serving;
  // The windows were shown during start-up and wait for their first paint,
  // which the queue hands out only once nothing else is queued: the work
  // posted meanwhile (the start-up script, which may read for a long time)
  // would run first and leave every window black. Their first pictures go
  // on screen before anything queued. The paints here are counted, so a
  // paint that invalidates its own window again cannot keep us.
  {
    Win_Msg paint;
    for (int n = 0; n < Main_First_Paints_Max && Win_Peek_Message(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n)
      (void)Win_Dispatch_Message(&paint);
  }
  std::uint64_t* flag_redraw = Flag_Word(var_names::FLAG_REDRAW);
  std::uint64_t* flag_update = Flag_Word(var_names::FLAG_UPDATE);
  Pending_B = 0;
  for (;;) {
    if (Flag_Trace > 3) {
      std::uint64_t u = Read(flag_update), r = Read(flag_redraw);
      Error_Fct(main_window, Level_Trace_1,
                startup_texts::Main_Loop_Update_Redraw, Quarter(u, 3),
                Quarter(u, 2), Quarter(u, 1), Quarter(u, 0), Quarter(r, 3), Quarter(r, 2), Quarter(r, 1),
                Quarter(r, 0));
    }
    (void)Read_Preview_Withdraw();
    Pending_B |= Main_Redraw_Pump(flag_update, flag_redraw);
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wparam);
      if (msg.message == WM_VORLAN_UPDATE || msg.message == WM_VORLAN_REDRAW) {
        if (Flag_Trace > 8)
          Error_Fct(main_window, Level_Trace_Max, startup_texts::Main_Loop_B_Update_Redraw,
                    msg.message == WM_VORLAN_UPDATE ? "WM_VORLAN_UPDATE" : "WM_VORLAN_REDRAW",
                    static_cast<unsigned long long>(Read(flag_update)),
                    static_cast<unsigned long long>(Read(flag_redraw)));
        continue;
      }
      if (Flag_Trace > 5) SystMessage_Stool(Level_Trace_1, "Main Loop", msg.window, msg.message);
      (void)Win_Dispatch_Message(&msg);
    }
    if (Read(flag_update) != 0) continue;
    Fct_Progress_Reset();
    if (Pending_B != 0) {
      Main_Update_B(Pending_B);
      Pending_B = 0;
    }
    if (Read(flag_redraw) != 0) continue;
    if (!Win_Is_Gui_Thread()) {
      Error_Fct(main_window, Level_Warning, startup_texts::WARINIG_WaitMessage_Failed);
      Error_Fct(main_window, Level_Warning, "%s", Error_Windows(EPERM));
      return 1;  // the window layer is gone: nothing can wake this loop again
    }
    (void)Win_Wait_Message(Os_Infinite);
  }
}
