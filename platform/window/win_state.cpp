// The layer's global state: opening and closing, the GUI thread, the clock
// and the calls workers hand to the GUI thread.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/os/os_system.h"
#include "platform/window/win_internal.h"

namespace {

std::uint64_t Steady_Ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// The state is built on the first call and lives until the program ends, so it can be asked before
// Win_Init and after Win_Shutdown.
Win_Global& Win_G() {
  static Win_Global g;
  return g;
}

// Takes g.m, which is not recursive: a caller that already holds it must look in g.live itself, as
// Win_Post_Internal does. The pointer is only looked up, not followed, so a destroyed window's
// address can be asked about.
bool Win_Live(const Os_Window* w) {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.m);
  return g.open && w != nullptr && g.live.count(const_cast<Os_Window*>(w)) != 0;
}

int Win_Init(const char* platform) {
  Win_Global& g = Win_G();
  std::string name = platform != nullptr ? platform : "";
  if (name.empty()) name = Os_Env_Get("VORLAN_PLATFORM");
  if (name.empty()) name = Os_Env_Get("DISPLAY").empty() ? "headless" : "x11";
  std::unique_ptr<Win_Backend> backend;
  if (name == "headless") {
    backend = Win_Make_Headless_Backend();
  } else if (name == "x11") {
    backend = Win_Make_X11_Backend();
  } else {
    g.init_why = "unknown platform \"" + name + "\" (x11 or headless)";
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(g.m);
    if (g.open || g.backend) {
      g.init_why = "the window layer is open already";
      return 0;
    }
  }
  std::string why;
  if (!backend || !backend->Open(&why)) {
    g.init_why = why;
    return 0;
  }
  // Everything is reset under one lock and g.open is set last, so a thread that checks g.open
  // under g.m sees either a closed layer or a complete one. The calling thread becomes the GUI
  // thread here.
  std::lock_guard<std::mutex> lock(g.m);
  g.init_why.clear();
  g.display_name = backend->Display_Name();
  g.lost = false;
  g.unattended = false;
  g.nobody_since = 0;
  g.backend = std::move(backend);
  g.gui = Os_Thread_Current_Id();
  g.queue.clear();
  g.limit = WIN_QUEUE_LIMIT;
  g.quit = false;
  g.quit_code = 0;
  std::memset(g.key_now, 0, sizeof g.key_now);
  std::memset(g.key_msg, 0, sizeof g.key_msg);
  g.cursor = static_cast<int>(Win_Cursor::Arrow);
  g.cursor_pos = Win_Point{};
  g.clipboard.clear();
  g.click_window = nullptr;
  g.click_button = -1;
  g.manual_clock = false;
  {
    // Taken while g.m is held, so code that needs both locks must take them in this order or risk
    // a deadlock.
    std::lock_guard<std::mutex> dlock(g.dialog_m);
    g.box_answers.clear();
    g.file_answers.clear();
    g.history.clear();
  }
  g.open = true;
  return 1;
}

const char* Win_Init_Why() { return Win_G().init_why.c_str(); }

int Win_Display_Lost() { return Win_G().lost.load() ? 1 : 0; }

namespace {

// From now on nobody answers: the first time only.
void Note_Nobody_Since(Win_Global& g) {
  // The exchange succeeds only while the time is still 0, which stands for "a person can answer";
  // hence a reading of 0 is stored as 1. If the end is made unattended at 5000 and the display is
  // lost at 8000, 5000 stays, and at 9000 Win_Nobody_Answers_For_Ms gives 4000.
  std::uint64_t none = 0;
  (void)g.nobody_since.compare_exchange_strong(none, std::max<std::uint64_t>(Steady_Ms(), 1));
}

}  // namespace

void Win_End_Unattended(int code) {
  Win_Global& g = Win_G();
  Note_Nobody_Since(g);
  // Set before the quit is posted, so a loop that ends on that quit already finds
  // Win_Nobody_Answers true.
  g.unattended = true;
  Win_Post_Quit_Message(code);
}

int Win_Nobody_Answers() {
  const Win_Global& g = Win_G();
  return g.lost.load() || g.unattended.load() ? 1 : 0;
}

long long Win_Nobody_Answers_For_Ms() {
  const std::uint64_t since = Win_G().nobody_since.load();
  if (since == 0) return -1;
  const std::uint64_t now = Steady_Ms();
  return now > since ? static_cast<long long>(now - since) : 0;
}

const char* Win_Display_Name() { return Win_G().display_name.c_str(); }

void Win_Note_Display_Lost() {
  Win_Global& g = Win_G();
  Note_Nobody_Since(g);
  // Repeated reports of the same loss stop here, so only the first one posts a quit.
  if (g.lost.exchange(true)) return;
  Win_Post_Quit_Message(0);
}

void Win_Shutdown() {
  Win_Global& g = Win_G();
  if (!Win_Is_Gui_Thread()) return;
  // Top-level windows take their children and owned windows with them.
  while (!g.top.empty()) {
    Os_Window* w = g.top.back();
    // A window that cannot be destroyed would stay last in the list and keep this loop running
    // forever.
    if (!Win_Destroy_Window(w)) break;
  }
  Win_Run_Gui_Calls();
  std::unique_ptr<Win_Backend> backend;
  {
    // From here new posts and calls are refused. The backend is moved out under the lock, because
    // other threads wake it under the same lock while the layer is open; it is closed further
    // down, with the lock released.
    std::lock_guard<std::mutex> lock(g.m);
    g.open = false;
    g.gui = 0;
    // Marked done but not ran, which is how Win_Call_On_Gui tells a dropped call from a finished
    // one.
    for (Win_Gui_Call* call : g.calls) call->done = true;  // not run: their callers get 0
    g.calls.clear();
    g.queue.clear();
    backend = std::move(g.backend);
  }
  g.calls_done.notify_all();
  for (Win_Drop* d : g.drops) delete d;
  g.drops.clear();
  g.timers.clear();
  g.classes.clear();
  g.all.clear();
  g.top.clear();
  g.modal.clear();
  g.focus = g.capture = g.active = nullptr;
  if (backend) backend->Close();
  g.manual_clock = false;
}

const char* Win_Backend_Name() {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.m);
  return g.open ? g.backend->Name() : "";
}

int Win_Is_Gui_Thread() {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.m);
  return g.open && g.gui == Os_Thread_Current_Id();
}

std::uint64_t Win_Clock_Ms() {
  Win_Global& g = Win_G();
  if (g.manual_clock) return g.manual_ms;
  return Steady_Ms();
}

void Win_Clock_Set_Manual(std::uint64_t ms) {
  Win_Global& g = Win_G();
  g.manual_ms = ms;
  g.manual_clock = true;
}

int Win_Clock_Advance(std::uint64_t ms) {
  Win_Global& g = Win_G();
  if (!g.manual_clock) return 0;
  g.manual_ms += ms;
  // Under a manual clock the GUI thread may sleep without a time limit, as Next_Timer_Ms answers
  // -1 for timers not yet due; the wake makes it look at them again.
  std::lock_guard<std::mutex> lock(g.m);
  if (g.open) g.backend->Wake();
  return 1;
}

int Win_Call_On_Gui(const std::function<void()>& call) {
  Win_Global& g = Win_G();
  std::unique_lock<std::mutex> lock(g.m);
  if (!g.open) return 0;
  if (g.gui == Os_Thread_Current_Id()) {
    // The call may take g.m itself, so the lock goes first. Queueing it instead would leave the
    // GUI thread waiting for itself.
    lock.unlock();
    call();
    return 1;
  }
  // Lives on the caller's stack, as does the function it points to; both stay valid because the
  // caller does not return before done is set.
  Win_Gui_Call item;
  item.call = &call;
  g.calls.push_back(&item);
  g.backend->Wake();
  // The wait gives up g.m while it sleeps, so the GUI thread can fetch the item. One notification
  // wakes every waiting caller, so each checks its own item.
  g.calls_done.wait(lock, [&] { return item.done; });
  return item.ran ? 1 : 0;
}

int Win_Gui_Call_Running() { return Win_Is_Gui_Thread() && Win_G().calls_running > 0 ? 1 : 0; }

std::size_t Win_Gui_Calls_Waiting() {
  Win_Global& g = Win_G();
  const std::lock_guard<std::mutex> lock(g.m);
  return g.calls.size();
}

void Win_Show_Pending_Cursor() {
  Win_Global& g = Win_G();
  // The flag is cleared before the cursor is read, so a request that sets it during the update is
  // kept for the next round.
  if (g.cursor_pending.exchange(false) && g.backend != nullptr)
    g.backend->Cursor_Changed(static_cast<Win_Cursor>(g.cursor.load()));
}

void Win_Run_Gui_Calls() {
  Win_Global& g = Win_G();
  Win_Show_Pending_Cursor();
  for (;;) {
    Win_Gui_Call* item = nullptr;
    {
      std::lock_guard<std::mutex> lock(g.m);
      if (g.calls.empty()) return;
      item = g.calls.front();
      g.calls.pop_front();
    }
    // A count rather than a flag, since a call may run a nested message loop that comes back here
    // for further calls. No lock is held meanwhile, so the call can use the layer freely.
    ++g.calls_running;
    (*item->call)();
    --g.calls_running;
    {
      std::lock_guard<std::mutex> lock(g.m);
      // Both are set under the lock, and the item must not be touched after it is released: the
      // caller may then return and the item is gone.
      item->ran = true;
      item->done = true;
    }
    g.calls_done.notify_all();
  }
}
