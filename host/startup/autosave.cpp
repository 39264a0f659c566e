#include "host/startup/autosave.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/critical_region.h"
#include "core/model/model_variables.h"
#include "core/services/script_engine.h"
#include "host/startup/startup_texts.h"
#include "platform/os/os_thread.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_label_names.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

int Main_Autosave_Unsaved_Volume() { return Cuda_Unsaved_Now() != Cuda_Flag_Word{} ? 1 : 0; }

Autosave_Labels_Fct Main_Autosave_Labels_Changed = Main_Autosave_Unsaved_Volume;

namespace {

constexpr unsigned Minute_Ms = 60000;

std::atomic<bool> Stop{false};
std::mutex Stop_Mutex;
std::condition_variable Stop_Wake;
Autosave_Wait_Fct Wait_Fct = nullptr;

void Ask_Stop() {
  {
    std::lock_guard<std::mutex> lock(Stop_Mutex);
    Stop = true;
  }
  Stop_Wake.notify_all();
}

// The thread, told to stop before anything joins it: a process that ends
// without Main_Autosave_Stop (exit() from a library, a start-up that failed
// after step 34) would otherwise wait out the minute the thread sleeps. At
// that point the thread may be waiting for a GUI thread that is gone: the
// join is bounded and a thread still busy is left to the end of the process.
class Autosave_Thread {
 public:
  ~Autosave_Thread() {
    if (!thread_) return;
    Ask_Stop();
    if (thread_->Join(Exit_Join_Ms) == 0) (void)thread_.release();
  }
  std::unique_ptr<Os_Thread>& operator*() { return thread_; }

 private:
  static constexpr unsigned Exit_Join_Ms = 500;
  std::unique_ptr<Os_Thread> thread_;
};
Autosave_Thread Thread_Slot;
std::unique_ptr<Os_Thread>& Thread = *Thread_Slot;

bool Real_Wait(unsigned ms, const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(Stop_Mutex);
  Stop_Wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
  return !stop.load();
}

std::string Autosave_Path() { return std::string(Kest_Scratch_Dir) + "autosave.scp"; }

unsigned Period() {
  auto* value = static_cast<std::uint16_t*>(Model_Variable_Address(var_names::TAG_AUTOSAVE));
  return value ? *value : 0u;
}

// [gui thread] The state script and the look at the unsaved work, both
// inside the region that guards database changes. Answers whether there is
// work to keep.
bool Save_State() {
  Access_Guard lock("Main_TAG_Autosave");
  if (!lock) return false;
  (void)Script_Save_File(Autosave_Path().c_str());
  return Main_Autosave_Labels_Changed && Main_Autosave_Labels_Changed() != 0;
}

}  // namespace

void Main_Autosave_Wait_Set(Autosave_Wait_Fct wait) { Wait_Fct = wait; }

void Main_TAG_Autosave() {
  Error_Fct(hwnd, Level_Trace_1, startup_texts::In_Main_TAG_Autosave);
  Autosave_Wait_Fct wait = Wait_Fct ? Wait_Fct : Real_Wait;
  unsigned minutes = 0;
  while (wait(Minute_Ms, Stop)) {
    unsigned period = Period();
    if (period == 0) continue;
    if (++minutes < period) continue;
    bool changed = false;
    if (!Win_Call_On_Gui([&] { changed = Save_State(); })) return;  // the window layer is gone
    if (!changed) continue;  // written again every minute until labels change
    Error_Fct(hwnd, Level_Thread, startup_texts::Auto_Save_TAG_Files_Min, static_cast<int>(period));
    if (!Win_Call_On_Gui([] { (void)Script_Read_Line("write: tag 3"); })) return;
    minutes = 0;
  }
}

int Main_Autosave_Start() {
  if (Thread) return 0;
  // A run killed while it wrote the autosave script left its temporary.
  (void)Aside_Remove_Leftovers(Autosave_Path());
  Stop = false;
  auto thread = std::make_unique<Os_Thread>();
  if (!thread->Create(Main_TAG_Autosave)) {
    Error_Fct(hwnd, Level_Trace, startup_texts::File_Line, __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Warning, startup_texts::Unable_To_Start_TAG_Autosave_Thread);
    Error_Fct(hwnd, Level_Warning, "%s", thread->Error_Text().c_str());
    return 0;
  }
  thread->Release();
  Thread = std::move(thread);
  return 1;
}

void Main_Autosave_Stop() {
  if (!Thread) return;
  Ask_Stop();
  // The thread may be waiting for the GUI thread to run its work: keep
  // running carried calls until it has ended.
  while (!Thread->Join(10)) {
    if (Win_Is_Gui_Thread()) (void)Win_Wait_Message(10);
  }
  Thread.reset();
}
