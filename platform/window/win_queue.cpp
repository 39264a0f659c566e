// The GUI thread's queue: posting, sending, taking messages, paint and timer
// messages, the modal loop and the default procedure.
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/window/win_busy.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"

namespace {

bool In_Range(unsigned message, unsigned first, unsigned last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool Matches(const Win_Msg& m, Win_Handle window, unsigned first, unsigned last) {
  return (window == nullptr || m.window == window) && In_Range(m.message, first, last);
}

Win_Msg Make(Os_Window* w, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Win_Msg m;
  m.window = w;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.time = static_cast<std::uint32_t>(Win_Clock_Ms());
  return m;
}

// Keeps the key state "as of the last message taken" in step with the queue.
void Note_Taken(const Win_Msg& m) {
  Win_Global& g = Win_G();
  auto set = [&](unsigned vk, bool down) {
    if (vk > 255) return;
    if (down && !(g.key_msg[vk] & 0x80)) g.key_msg[vk] ^= 0x01;  // toggle on each press
    g.key_msg[vk] = static_cast<std::uint8_t>((g.key_msg[vk] & 0x01) | (down ? 0x80 : 0));
  };
  switch (m.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: {
      bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      unsigned vk = static_cast<unsigned>(m.wparam & 0xFF);
      set(vk, down);
      unsigned scan = (static_cast<std::uint32_t>(m.lparam) >> 16) & 0xFF;
      bool ext = (static_cast<std::uint32_t>(m.lparam) & WIN_KEY_EXTENDED) != 0;
      if (vk == VK_SHIFT) set(scan == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
      if (vk == VK_CONTROL) set(ext ? VK_RCONTROL : VK_LCONTROL, down);
      if (vk == VK_MENU) set(ext ? VK_RMENU : VK_LMENU, down);
      break;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

bool Keyboard_Message(unsigned message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool Button_Press(unsigned message) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// The window keyboard input goes to now: the focus, else the active window;
// NULL when neither can take it. Not under the queue's lock.
Os_Window* Key_Target() {
  Win_Global& g = Win_G();
  Os_Window* t = g.focus != nullptr ? g.focus : g.active;
  return t != nullptr && Win_Live(t) && Win_Takes_Input(t) ? t : nullptr;
}

// One look for a message, in priority order. Answers 1 with *out filled,
// 0 when nothing matched, -1 for WM_QUIT.
int Take(Win_Msg* out, Win_Handle window, unsigned first, unsigned last, bool remove) {
  Win_Global& g = Win_G();
  Win_Run_Gui_Calls();
  g.backend->Pump();
  Win_Run_Gui_Calls();
  Os_Window* const keys_to = Key_Target();  // before the lock, which it takes
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(g.m);
    for (auto it = g.queue.begin(); it != g.queue.end();) {
      Win_Msg m = *it;
      // Keyboard input queued without a window is aimed when it is taken:
      // the pointer moves queued before it have then moved the focus, so a
      // line typed just after the pointer entered the console reaches the
      // console even when the program was too busy to see the move first.
      if (m.window == nullptr && Keyboard_Message(m.message)) {
        m.window = keys_to;
        if (m.window == nullptr) {
          it = remove ? g.queue.erase(it) : it + 1;
          continue;
        }
      }
      if (!Matches(m, window, first, last)) {
        ++it;
        continue;
      }
      *out = m;
      if (remove) {
        g.queue.erase(it);
        Note_Taken(*out);
        g.message_pos = out->pt;
      }
      found = true;
      break;
    }
    if (!found && g.quit && window == nullptr && In_Range(WM_QUIT, first, last)) {
      *out = Make(nullptr, WM_QUIT, static_cast<Win_WParam>(g.quit_code), 0);
      if (remove) g.quit = false;
      return -1;
    }
  }
  if (found) {
    // A press activates its window as it is taken (window procedures run,
    // so not under the lock).
    if (remove && Button_Press(out->message)) Win_Activate_For_Click(out->window);
    return 1;
  }
  if (In_Range(WM_PAINT, first, last)) {
    for (Os_Window* w : g.all) {
      if (!w->dirty || (window != nullptr && w != window) || !Win_Visible_Chain(w)) continue;
      *out = Make(w, WM_PAINT, 0, 0);
      if (remove) w->dirty = false;
      return 1;
    }
  }
  if (In_Range(WM_TIMER, first, last)) {
    std::uint64_t now = Win_Clock_Ms();
    Win_Timer* best = nullptr;
    for (Win_Timer& t : g.timers) {
      if (t.due > now || (window != nullptr && t.window != window)) continue;
      if (best == nullptr || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (best != nullptr) {
      *out = Make(best->window, WM_TIMER, best->id, 0);
      if (remove) best->due = now + best->period;
      return 1;
    }
  }
  return 0;
}

// Milliseconds until the next timer is due: 0 when one is due, -1 when none.
long Next_Timer_Ms() {
  Win_Global& g = Win_G();
  if (g.timers.empty()) return -1;
  std::uint64_t now = Win_Clock_Ms();
  std::uint64_t next = UINT64_MAX;
  for (const Win_Timer& t : g.timers) next = std::min(next, t.due);
  if (next <= now) return 0;
  if (g.manual_clock) return -1;  // a manual clock moves only when told; the move wakes us
  return static_cast<long>(std::min<std::uint64_t>(next - now, LONG_MAX));
}

bool Something_Waiting() {
  Win_Global& g = Win_G();
  {
    std::lock_guard<std::mutex> lock(g.m);
    if (!g.queue.empty() || g.quit || !g.calls.empty()) return true;
  }
  for (Os_Window* w : g.all) {
    if (w->dirty && Win_Visible_Chain(w)) return true;
  }
  return Next_Timer_Ms() == 0;
}

}  // namespace

int Win_Post_Internal(Os_Window* w, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Win_Global& g = Win_G();
  Win_Msg m = Make(w, message, wparam, lparam);
  std::lock_guard<std::mutex> lock(g.m);
  if (!g.open || g.queue.size() >= g.limit) return 0;
  if (w != nullptr && g.live.count(w) == 0) return 0;
  m.pt = g.cursor_pos;
  g.queue.push_back(m);
  g.backend->Wake();
  return 1;
}

int Win_Post_Message(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message == WM_QUIT) {
    Win_Post_Quit_Message(static_cast<int>(wparam));
    return 1;
  }
  return Win_Post_Internal(window, message, wparam, lparam);
}

Win_Result Win_Send_Message(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  return Win_On_Gui([&]() -> Win_Result { return Win_Call_Proc(window, message, wparam, lparam); },
                    Win_Result{0});
}

void Win_Post_Quit_Message(int code) {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.m);
  if (!g.open) return;
  g.quit = true;
  g.quit_code = code;
  g.backend->Wake();
}

int Win_Peek_Message(Win_Msg* out, Win_Handle window, unsigned first, unsigned last, unsigned options) {
  if (out == nullptr || !Win_Is_Gui_Thread()) return 0;
  if (window != nullptr && !Win_Live(window)) return 0;
  int r = Take(out, window, first, last, (options & PM_REMOVE) != 0);
  return r != 0 ? 1 : 0;
}

int Win_Get_Message(Win_Msg* out, Win_Handle window, unsigned first, unsigned last) {
  if (out == nullptr || !Win_Is_Gui_Thread()) return -1;
  for (;;) {
    if (window != nullptr && !Win_Live(window)) return -1;
    int r = Take(out, window, first, last, true);
    if (r == 1) return 1;
    if (r == -1) return 0;
    if (!Win_Is_Gui_Thread()) return -1;
    long timeout = Next_Timer_Ms();
    Win_G().backend->Wait(timeout);
  }
}

int Win_Discard_Messages(Win_Handle window, unsigned first, unsigned last) {
  Win_Global& g = Win_G();
  if (!Win_Is_Gui_Thread()) return 0;
  int n = 0;
  std::vector<Win_Drop*> lost;
  {
    std::lock_guard<std::mutex> lock(g.m);
    for (auto it = g.queue.begin(); it != g.queue.end();) {
      if (Matches(*it, window, first, last)) {
        if (it->message == WM_DROPFILES) lost.push_back(Win_Drop_From_WParam(it->wparam));
        it = g.queue.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
  }
  for (Win_Drop* d : lost) Win_Drop_Finish(d);
  return n;
}

int Win_Serve_Busy() {
  if (!Win_Is_Gui_Thread()) return 0;
  Win_Global& g = Win_G();
  if (g.backend == nullptr) return 0;
  Win_Show_Pending_Cursor();
  g.busy = true;
  g.backend->Pump();
  g.busy = false;
  bool released = false;
  {
    std::lock_guard<std::mutex> lock(g.m);
    // The pointer's newest move stays for the main loop when no button is
    // held: it starts nothing, and it is how the window under the pointer
    // takes the keyboard. Dropped, a pointer that entered the console during
    // the read would leave the keys going elsewhere until it moved again.
    std::size_t hover = g.queue.size();
    for (std::size_t i = g.queue.size(); i-- > 0;) {
      if (g.queue[i].message != WM_MOUSEMOVE) continue;
      if ((g.queue[i].wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) hover = i;
      break;
    }
    std::deque<Win_Msg> kept;
    for (std::size_t i = 0; i < g.queue.size(); ++i) {
      const Win_Msg& msg = g.queue[i];
      const unsigned m = msg.message;
      if (((m < WM_KEYFIRST || m > WM_KEYLAST) && (m < WM_MOUSEFIRST || m > WM_MOUSELAST)) || i == hover) {
        kept.push_back(msg);
        continue;
      }
      // The key and button state must still see the release of a key or
      // button pressed before the read.
      Note_Taken(msg);
      released = released || m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
    }
    g.queue.swap(kept);
  }
  // The press that took the pointer may have come before the read; its
  // release is gone, so nothing must keep the pointer.
  if (released && g.capture != nullptr) (void)Win_Release_Capture();
  // A paint may make or destroy windows: the list is taken first.
  std::vector<Os_Window*> waiting;
  for (Os_Window* w : g.all)
    if (w->dirty && Win_Visible_Chain(w)) waiting.push_back(w);
  int painted = 0;
  for (Os_Window* w : waiting) {
    if (!Win_Live(w) || !w->dirty) continue;
    w->dirty = false;
    (void)Win_Call_Proc(w, WM_PAINT, 0, 0);
    ++painted;
  }
  return painted;
}

int Win_Wait_Message(unsigned timeout_ms) {
  if (!Win_Is_Gui_Thread()) return 0;
  Win_Global& g = Win_G();
  std::uint64_t start = Win_Clock_Ms();
  bool manual = g.manual_clock;
  for (;;) {
    Win_Run_Gui_Calls();
    g.backend->Pump();
    if (Something_Waiting()) return 1;
    long wait = Next_Timer_Ms();
    if (timeout_ms != Os_Infinite) {
      std::uint64_t spent = manual ? 0 : Win_Clock_Ms() - start;
      if (spent >= timeout_ms) return 0;
      long left = static_cast<long>(timeout_ms - spent);
      wait = wait < 0 ? left : std::min(wait, left);
      if (manual) {
        // Real time still bounds the wait when the clock is manual.
        g.backend->Wait(wait);
        Win_Run_Gui_Calls();
        g.backend->Pump();
        return Something_Waiting() ? 1 : 0;
      }
    }
    g.backend->Wait(wait);
  }
}

Win_Result Win_Dispatch_Message(const Win_Msg* msg) {
  if (msg == nullptr || msg->window == nullptr || !Win_Is_Gui_Thread()) return 0;
  return Win_Call_Proc(msg->window, msg->message, msg->wparam, msg->lparam);
}

int Win_Modal_Loop(const std::function<bool()>& finished) {
  Win_Msg msg;
  while (!finished()) {
    int r = Win_Get_Message(&msg, nullptr, 0, 0);
    if (r == 0) {
      Win_Post_Quit_Message(static_cast<int>(msg.wparam));
      return 0;
    }
    if (r < 0) return 0;
    Win_Dispatch_Message(&msg);
  }
  return 1;
}

Win_Point Win_Get_Message_Pos() { return Win_Is_Gui_Thread() ? Win_G().message_pos : Win_Point{}; }

int Win_Modal_Loop_Of(Win_Handle window, const std::function<bool()>& finished) {
  if (!Win_Is_Gui_Thread()) return 0;
  struct Box {
    Os_Window* w;
    Win_Input_Holder holder;
    explicit Box(Os_Window* window) : w(window), holder(window) { Win_Modal_Begin(w); }
    ~Box() { Win_Modal_End(w); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
  } box(window);
  return Win_Modal_Loop(finished);
}

std::size_t Win_Queue_Set_Limit(std::size_t limit) {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.m);
  std::size_t old = g.limit;
  g.limit = std::max<std::size_t>(1, limit);
  return old;
}

std::size_t Win_Queue_Count() {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.m);
  return g.queue.size();
}

std::uintptr_t Win_Set_Timer(Win_Handle window, std::uintptr_t id, unsigned period_ms) {
  return Win_On_Gui(
      [&]() -> std::uintptr_t {
        Win_Global& g = Win_G();
        if (id == 0 || !Win_Live(window)) return 0;
        period_ms = std::max(10u, period_ms);
        std::uint64_t due = Win_Clock_Ms() + period_ms;
        for (Win_Timer& t : g.timers) {
          if (t.window == window && t.id == id) {
            t.period = period_ms;
            t.due = due;
            return id;
          }
        }
        g.timers.push_back(Win_Timer{window, id, period_ms, due, g.timer_order++});
        g.backend->Wake();
        return id;
      },
      std::uintptr_t{0});
}

int Win_Kill_Timer(Win_Handle window, std::uintptr_t id) {
  return Win_On_Gui(
      [&]() -> int {
        Win_Global& g = Win_G();
        auto it = std::find_if(g.timers.begin(), g.timers.end(),
                               [&](const Win_Timer& t) { return t.window == window && t.id == id; });
        if (it == g.timers.end()) return 0;
        g.timers.erase(it);
        return 1;
      },
      0);
}

Win_Result Win_Default_Proc(Win_Handle window, unsigned message, Win_WParam, Win_LParam) {
  switch (message) {
    case WM_CLOSE:
      Win_Destroy_Window(window);
      return 0;
    case WM_PAINT:
      Win_Begin_Paint(window);
      Win_End_Paint(window);
      return 0;
    default:
      return 0;
  }
}
