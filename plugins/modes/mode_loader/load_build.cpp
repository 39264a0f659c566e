#include "plugins/modes/mode_loader/load_build.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/model/broadcast.h"
#include "core/model/database.h"
#include "core/model/critical_region.h"
#include "core/model/model_variables.h"
#include "core/model/module_tables.h"
#include "core/services/script_engine.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/messages.h"

namespace load_build {

namespace {

using namespace std::chrono_literals;

constexpr Dispatch_Word Load_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_LOAD;
constexpr std::uint32_t Req_Build = 0x2;
// The update bits of new data the module's Update_A builds for.
constexpr Update_Word New_Data_Any = UPDATE_TREE | UPDATE_SELECTION;
constexpr Update_Word New_Data_Bit = UPDATE_2D;

mode_frame::Workers workers;
// Builds asked for (GUI thread) and done (worker), as counts.
std::atomic<std::uint64_t> requested{0};
std::atomic<std::uint64_t> finished{0};
// The group must be evaluated again before the next build.
std::atomic<bool> regroup{false};
// Calls carried from the worker now running on the GUI thread.
std::atomic<int> inside_carried{0};
// Per thread, not a cache: set on the build worker.
thread_local bool on_worker = false;
// Wait is the script lines' wait.
std::atomic<bool> installed{false};

// Wakes a waiting line when a build is done.
std::mutex done_mutex;
std::condition_variable done_changed;

bool Carry(const std::function<int()>& call, int* result) {
  return Win_Call_On_Gui([&] {
           ++inside_carried;
           *result = call();
           --inside_carried;
         }) != 0;
}

void Build_Body(mode_frame::Workers& self, int index) {
  on_worker = true;
  Cuda_Load_Carrier_Set(&Carry);
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    const std::uint64_t wanted = requested.load();
    if (wanted == finished.load()) {
      self.Idle(index, epoch, 100ms);
      continue;
    }
    (void)self.Take(Req_Build);
    int result = 0;
    // Without the window layer there is no GUI thread to carry it to.
    if (regroup.exchange(false) && !Carry([] { return Fct_Cuda_Group(); }, &result)) (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(Load_Code);
    (void)Carry(
        [] {
          Cuda_Load_Geom_Settle();
          return 1;
        },
        &result);
    {
      const std::lock_guard<std::mutex> hold(done_mutex);
      finished.store(wanted);
    }
    done_changed.notify_all();
  }
  Cuda_Load_Carrier_Set(nullptr);
}

// More than the program's windows: bounds the paints of one round.
constexpr int Paints_Max = 256;

// Waits for the builds, serving the GUI thread when it is this one: the
// calls the worker carries there run, and the windows waiting for a paint
// are painted. Input stays queued for the main loop, in order: keys typed
// meanwhile (the next lines) are not lost.
void Wait_Served() {
  const bool gui = Win_Is_Gui_Thread() != 0;
  std::unique_lock<std::mutex> hold(done_mutex);
  while (Busy()) {
    if (gui) {
      hold.unlock();
      (void)Win_Wait_Message(0);
      Win_Msg paint;
      for (int n = 0; n < Paints_Max && Win_Peek_Message(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n)
        (void)Win_Dispatch_Message(&paint);
      hold.lock();
      if (!Busy()) break;
    }
    (void)done_changed.wait_for(hold, 10ms);
  }
}

// The update word waiting for the main loop's pass holds new data: a line
// typed right after a read, before that pass, would otherwise run before
// the build it asks for is even requested.
// Only for a typed line with no mode current: a script file holds its
// updates until its end (its lines never waited for a build), and a current
// mode builds for itself.
bool New_Data_Waiting() {
  if ((Script_Flag_Get() & Script_Flag_File) != 0 || (Vorlan_Module_Cur & 0xFFFF) != 0xFFFF) return false;
  auto* word = static_cast<std::uint64_t*>(Model_Variable_Address(var_names::FLAG_UPDATE));
  if (word == nullptr) return false;
  const Access_Guard lock("Load_Build_Wait");
  return lock && (*word & New_Data_Any) != 0 && (*word & New_Data_Bit) != 0;
}

// Whether this thread may wait for the build: never the worker itself nor a
// call it carried (the build waits for them), nor a thread holding a lock
// the worker needs (traced when a build is running).
bool May_Wait() {
  if (on_worker || inside_carried.load() > 0) return false;
  if (Access_Depth() > 0 || Access_Cuda_Owned() != 0) {
    if (Busy())
      Error_Fct(hwnd, Level_Trace, "Mode Cuda Load: a line runs inside a lock the volume build needs; it does not wait");
    return false;
  }
  return true;
}

}  // namespace

bool Busy() { return requested.load() != finished.load(); }

void Request() {
  if (!workers.Running()) {
    static const char* const names[] = {"Load_Thread_Build"};
    static const mode_frame::Workers::Body bodies[] = {Build_Body};
    if (workers.Start(names, bodies, 1) != 1) {
      workers.Stop();
      (void)Fct_Cuda_Group();
      (void)Fct_Cuda_Dispatch(Load_Code);
      return;
    }
  }
  if (Busy()) {
    regroup = true;
  } else {
    (void)Fct_Cuda_Group();
  }
  requested.fetch_add(1);
  workers.Set(Req_Build);
}

void Install() {
  if (installed.exchange(true)) return;
  (void)Script_Wait_Install(&Wait);
  (void)Database_2D_Wait_Install(&Wait_Before_Free);
}

void Wait() {
  if (!May_Wait()) return;
  // The pass runs here as the "refresh" command runs it; the end of a build
  // may bring new data again (the windows laid out anew), as the passes
  // after a build on the GUI thread did before the next line.
  const bool gui = Win_Is_Gui_Thread() != 0;
  for (;;) {
    if (gui && New_Data_Waiting())
      (void)Fct_Redraw(REDRAW_IMMEDIATE, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
    if (!Busy()) return;
    Wait_Served();
  }
}

void Wait_Before_Free() {
  if (May_Wait()) Wait_Served();
}

void Stop() {
  if (!on_worker) Wait_Served();
  workers.Stop();
  const Script_Wait_Fct other = Script_Wait_Install(nullptr);
  if (other != &Wait) (void)Script_Wait_Install(other);
  const Database_Wait_Fct before_free = Database_2D_Wait_Install(nullptr);
  if (before_free != &Wait_Before_Free) (void)Database_2D_Wait_Install(before_free);
  installed = false;
}

}  // namespace load_build
