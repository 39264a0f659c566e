#include "host/startup/main_loop.h"

#include <cerrno>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/critical_region.h"
#include "core/model/model_variables.h"
#include "core/services/progress_strip.h"
#include "core/services/read_run.h"
#include "host/input/input_routing.h"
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

std::uint64_t Read(std::uint64_t* word) {
  if (word == nullptr) return 0;
  Access_Guard lock("Main_Loop");
  return lock ? *word : 0;
}

// The broadcasts OR into the words inside "Critical_Region"; taking bits
// out there too keeps a bit set meanwhile from being lost. Answers the word
// as it was, with `bits` taken out of it.
std::uint64_t Take_Bits(std::uint64_t* word, std::uint64_t bits) {
  if (word == nullptr) return 0;
  Access_Guard lock("Main_Redraw_Pump");
  if (!lock) return 0;
  const std::uint64_t value = *word;
  *word &= ~bits;
  return value;
}

void Give_Back(std::uint64_t* word, std::uint64_t bits) {
  if (bits == 0) return;
  Access_Guard lock("Main_Redraw_Pump");
  if (lock) *word |= bits;
}

// One pass, which answers the bits it drew. Its half is taken from the word
// before it draws and what it left undrawn given back after: a redraw asked
// for while it draws (by a worker, or by the pass itself) stays in the word
// for the next round. Clearing the drawn bits afterwards lost such a request.
void Draw_Half(std::uint64_t* word, std::uint64_t (*pass)(std::uint64_t), std::uint64_t half) {
  const std::uint64_t redraw = Take_Bits(word, half);
  if ((redraw & half) == 0) return;
  const std::uint64_t drawn = pass != nullptr ? pass(redraw) : redraw & half;
  Give_Back(word, redraw & half & ~drawn);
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
    std::uint64_t word = Take_Bits(flag_update, ~0ull);
    if (word == 0) break;
    Main_Update_A(word, update);
    handled |= word;
  }
  if (flag_redraw == nullptr) return handled;
  if (Read(flag_redraw) & REDRAW_2D_HALF) Draw_Half(flag_redraw, draw.draw_2d, REDRAW_2D_HALF);
  if (Read(flag_redraw) & REDRAW_3D_HALF) Draw_Half(flag_redraw, draw.draw_3d, REDRAW_3D_HALF);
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
    Main_Show_Panel_Drawing();
    if (!Win_Is_Gui_Thread()) {
      Error_Fct(main_window, Level_Warning, startup_texts::WARINIG_WaitMessage_Failed);
      Error_Fct(main_window, Level_Warning, "%s", Error_Windows(EPERM));
      return 1;  // the window layer is gone: nothing can wake this loop again
    }
    (void)Win_Wait_Message(Os_Infinite);
  }
}
