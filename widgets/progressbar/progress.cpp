// The update calls: any thread changes the object under its lock and posts
// a message; the window's thread does the drawing.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"
#include "widgets/progressbar/progress_internal.h"

namespace progress_internal {

std::atomic<Progress_Callback> HighLight_Callback{nullptr};

namespace {
std::unordered_set<const void*>& Live() {
  static std::unordered_set<const void*> live;
  return live;
}
}  // namespace

std::mutex& Live_Lock() {
  static std::mutex lock;
  return lock;
}

bool Is_Live(const void* p) { return p != nullptr && Live().count(p) != 0; }

void Add_Live(Progress* p) {
  std::lock_guard<std::mutex> lock(Live_Lock());
  Live().insert(p);
}

void Remove_Live(Progress* p) {
  std::lock_guard<std::mutex> lock(Live_Lock());
  Live().erase(p);
}

}  // namespace progress_internal

using progress_internal::Is_Live;
using progress_internal::Live_Lock;

namespace {

// Runs `change` on a live object under its lock and posts `message`.
// Holding Live_Lock keeps the window's thread from freeing the object
// meanwhile; posting never waits for that thread.
template <typename Change>
bool Update(void* progress, unsigned message, Change change) {
  if (progress == nullptr) return false;
  std::lock_guard<std::mutex> live(Live_Lock());
  if (!Is_Live(progress)) return false;
  auto* p = static_cast<Progress*>(progress);
  std::lock_guard<std::recursive_mutex> lock(p->Object_Lock);
  const bool posted_ok = change(*p);
  // A full queue drops the message; the next update or paint catches up.
  if (posted_ok) (void)Win_Post_Message(p->Handle, message, 0, 0);
  return true;
}

int Clamp(long long v, int total) {
  if (v < 0) return 0;
  if (v > total) return total < 0 ? 0 : total;
  return static_cast<int>(v);
}

}  // namespace

void Progress_Val(void* progress, int v) {
  Update(progress, WM_PROGRESS_VALUE, [v](Progress& p) {
    p.Bar_Value = Clamp(v, p.Bar_Total);
    return true;
  });
}

void Progress_Inc(void* progress, int n) {
  Update(progress, WM_PROGRESS_VALUE, [n](Progress& p) {
    p.Bar_Value = Clamp(static_cast<long long>(p.Bar_Value) + n, p.Bar_Total);
    return true;
  });
}

void Progress_Total(void* progress, int t) {
  Update(progress, WM_PROGRESS_TOTAL, [t](Progress& p) {
    p.Bar_Total = t;
    p.PingPong_Dir = 0;
    return true;
  });
}

void Progress_PingPong(void* progress, int step) {
  Update(progress, WM_PROGRESS_VALUE, [step](Progress& p) {
    if (p.PingPong_Dir == 0) p.PingPong_Dir = 1;
    const long long w = p.Bar_Box.W;
    long long pos = p.PingPong_Pos + static_cast<long long>(step) * p.PingPong_Dir;
    if (pos < 0) {
      pos = -pos;
      p.PingPong_Dir = 1;
    } else if (pos >= w) {
      pos = 2 * w - pos;
      p.PingPong_Dir = -1;
    }
    // A step longer than the bar would fold outside it: keep the ball on it.
    if (pos < 0) pos = 0;
    if (pos > w) pos = w < 0 ? 0 : w;
    p.PingPong_Pos = static_cast<int>(pos);
    return true;
  });
}

void Progress_Write(void* progress, const char* format, ...) {
  if (progress == nullptr || format == nullptr) return;
  char line[Progress_Line_Bytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  bool dropped = false;
  Update(progress, WM_PROGRESS_WRITE, [&](Progress& p) {
    if (p.Queued_Count < Progress_Queue_Lines) {
      std::memcpy(p.Queued_Lines[p.Queued_Count], line, sizeof line);
      ++p.Queued_Count;
    } else {
      dropped = true;
    }
    return true;
  });
  if (dropped) Error_Fct(hwnd, Level_Trace, "in Progress_Write: To many lines");
}

void Progress_Title(void* progress, const char* text) {
  Update(progress, WM_PROGRESS_TITLE, [text](Progress& p) {
    std::snprintf(p.Title_Text, sizeof p.Title_Text, "%s", text != nullptr ? text : "");
    return true;
  });
}

void Progress_HighLight(void* progress, void* data) {
  Update(progress, WM_PROGRESS_HIGHLIGHT, [data](Progress& p) {
    p.HighLight_Data = data;
    return true;
  });
}

int Progress_Abort(void* progress) {
  if (progress == nullptr) return 0;
  std::lock_guard<std::mutex> live(Live_Lock());
  if (!Is_Live(progress)) return 1;  // the window is gone: nothing left to work for
  return static_cast<Progress*>(progress)->Abort.load() != 0 ? 1 : 0;
}

void Progress_Abort_Set(void* progress) {
  if (progress == nullptr) return;
  std::lock_guard<std::mutex> live(Live_Lock());
  if (Is_Live(progress)) static_cast<Progress*>(progress)->Abort = 1;
}

void Progress_Topmost(void* progress) {
  Win_Handle window = nullptr;
  {
    std::lock_guard<std::mutex> live(Live_Lock());
    if (!Is_Live(progress)) return;
    window = static_cast<Progress*>(progress)->Handle;
  }
  Win_Set_Topmost(window, 1);
  Win_Show_Window(window, SW_SHOW);
}

void Progress_End(void* progress) {
  Update(progress, WM_PROGRESS_END, [](Progress&) { return true; });
}
