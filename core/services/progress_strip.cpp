// State changes of the strip and the request to draw them.
#include "core/services/progress_strip.h"

#include <algorithm>
#include <cstdint>

#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"

Win_Handle Window_Progress = nullptr;
Progress_Strip Progress_Vorlan;

void Progress_Strip_Draw(Progress_Strip& strip);  // progress_draw.cpp

namespace {

enum : std::uint8_t { Idle = 0, Stopped = 1, Running = 2 };

std::atomic<std::uint8_t> state{Idle};
std::atomic<int> last_kind{1};
std::atomic<float> accumulator{0.0f};
// A paint request is waiting in the queue: workers post at most one.
std::atomic<bool> paint_posted{false};
// Steps of workers that found the strip busy. Workers decoding a series on
// every core each step it several times a file: waiting for one another's
// lock cost more than the decoding (and the GUI thread holds it while it
// draws). Whoever next holds the lock adds them.
std::atomic<int> pending{0};

// The innermost capture open on this thread.
// Per thread, not a cache: set and reset by the capture's scope.
thread_local Progress_Capture* capture_here = nullptr;

// The strip's lock when it is free (or already the caller's), for a scope.
class Try_Hold {
 public:
  Try_Hold() : held_(Progress_Vorlan.lock.Try_Enter() == 1) {}
  ~Try_Hold() {
    if (held_) (void)Progress_Vorlan.lock.Leave();
  }
  Try_Hold(const Try_Hold&) = delete;
  Try_Hold& operator=(const Try_Hold&) = delete;
  explicit operator bool() const { return held_; }

 private:
  bool held_;
};

// Called with the strip's lock held.
void Add(Progress_Strip& strip, long long k) {
  long long v = (long long)strip.value + k + pending.exchange(0);
  if (v > strip.total) v = strip.total;
  if (v < 0) v = 0;
  strip.value = int(v);
}

// Called with the strip's lock held: draws now on the GUI thread, else
// posts a paint request. A worker never waits for the GUI thread (which may
// itself be waiting for the lock this worker holds).
void Show(Progress_Strip& strip) {
  if (strip.window == nullptr || Win_Backend_Name()[0] == '\0') return;
  if (Win_Is_Gui_Thread() == 1) {
    Progress_Strip_Draw(strip);
  } else if (!paint_posted.exchange(true)) {
    if (Win_Post_Message(strip.window, WM_PAINT, 0, 0) != 1) paint_posted.store(false);
  }
}

}  // namespace

void Fct_Progress_Box_Set(Win_Handle window, int x, int y, int w, int h, int border) {
  Os_Critical_Guard lock(Progress_Vorlan.lock);
  Window_Progress = window;
  Progress_Vorlan.window = window;
  Progress_Vorlan.x = x;
  Progress_Vorlan.y = y;
  Progress_Vorlan.w = w;
  Progress_Vorlan.h = h;
  Progress_Vorlan.border = border;
}

void Fct_Progress_Paint() {
  Os_Critical_Guard lock(Progress_Vorlan.lock);
  paint_posted.store(false);
  if (pending.load() != 0) Add(Progress_Vorlan, 0);
  if (Progress_Vorlan.window != nullptr) Progress_Strip_Draw(Progress_Vorlan);
}

void Fct_Progress_Start(int n) {
  Os_Critical_Guard lock(Progress_Vorlan.lock);
  Progress_Vorlan.total = n;
  Progress_Vorlan.value = 0;
  pending.store(0);
  Progress_Vorlan.pingpong_pos = 0;
  Progress_Vorlan.pingpong_dir = 0;
  state.store(Running);
  last_kind.store(1);
  Progress_Vorlan.view = Progress_View::Bar;
  Show(Progress_Vorlan);
}

void Fct_Progress_Inc(int k) {
  if (Progress_Capture::Keep_Inc(k)) return;
  if (state.load() == Idle) return;
  const Try_Hold hold;
  if (!hold) {
    // The holder shows the strip; the next one to hold it, or the paint,
    // adds this step.
    pending.fetch_add(k);
    return;
  }
  if (state.load() == Idle) return;
  Add(Progress_Vorlan, k);
  Progress_Vorlan.view = Progress_View::Bar;
  Show(Progress_Vorlan);
}

void Fct_Progress_PingPong(float step) {
  if (Progress_Capture::Keep_Ping(step)) return;
  if (state.load() == Idle) return;
  float old_value = accumulator.load();
  float new_value = 0.0f;
  do {
    new_value = old_value + step;
  } while (!accumulator.compare_exchange_weak(old_value, new_value >= 1000.0f ? 0.0f : new_value));
  const int k = int(new_value) - int(old_value);
  if (k == 0) return;
  // The ball only shows that work goes on: a step that finds the strip busy
  // is dropped rather than waited for (workers decoding on every core).
  const Try_Hold hold;
  // A reset may have come between the look above and the hold: the green
  // strip it drew must not turn back into a ball nobody clears.
  if (!hold || state.load() == Idle) return;
  Progress_Strip& s = Progress_Vorlan;
  if (s.pingpong_dir == 0) s.pingpong_dir = 1;
  s.pingpong_pos += s.pingpong_dir * k;
  if (s.pingpong_pos < 0) {
    s.pingpong_pos = -s.pingpong_pos;
    s.pingpong_dir = 1;
  }
  if (s.w > 0 && s.pingpong_pos >= s.w) {
    s.pingpong_pos = 2 * s.w - s.pingpong_pos;
    s.pingpong_dir = -1;
  }
  s.view = Progress_View::PingPong;
  Show(s);
}

void Fct_Progress_Stop() { state.store(Stopped); }

void Fct_Progress_Reset() {
  Os_Critical_Guard lock(Progress_Vorlan.lock);
  std::uint8_t expected = Stopped;
  if (state.compare_exchange_strong(expected, Idle)) Fct_Progress_Clear(1);
}

void Fct_Progress_Clear(int kind) {
  Os_Critical_Guard lock(Progress_Vorlan.lock);
  if (kind != 0) last_kind.store(kind);
  const int use = kind != 0 ? kind : last_kind.load();
  Progress_Vorlan.fill_kind = use >= 1 && use <= 4 ? use : 0;
  Progress_Vorlan.view = Progress_View::Fill;
  Show(Progress_Vorlan);
}

int Fct_Progress_State() { return state.load(); }

Progress_Capture::Progress_Capture() : outer_(capture_here) { capture_here = this; }

Progress_Capture::~Progress_Capture() { capture_here = outer_; }

bool Progress_Capture::Keep_Inc(int k) {
  if (capture_here == nullptr) return false;
  capture_here->kept_.inc += k;
  return true;
}

bool Progress_Capture::Keep_Ping(float step) {
  if (capture_here == nullptr) return false;
  capture_here->kept_.ping += step;
  return true;
}

void Progress_Capture::Replay(const Steps& steps) {
  if (steps.ping != 0.0f) Fct_Progress_PingPong(steps.ping);
  if (steps.inc == 0) return;
  // One call moves the bar as the steps one by one would have: the value is
  // held within 0 and the total either way.
  const long long k = std::clamp<long long>(steps.inc, INT32_MIN, INT32_MAX);
  Fct_Progress_Inc(static_cast<int>(k));
}
