// The one-shot worker of a menu page: one long step of the page (a delete,
// a turn, a burn) on a thread of its own, one at a time. The page asks for
// it on the drawing thread; the step runs to its end and clears the busy
// mark itself, so the page shows "busy" exactly while the step runs.
//
// Threads: Start, Wait and the destructor on the drawing thread (the page's
// owner); Busy from any thread. The thread is joined by the next Start, by
// Wait (a page that leaves, a mode that closes) and by the destructor, so
// no step outlives the page that started it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace sculpt {

class Page_Worker {
 public:
  Page_Worker() = default;
  ~Page_Worker() { Wait(); }
  Page_Worker(const Page_Worker&) = delete;
  Page_Worker& operator=(const Page_Worker&) = delete;

  // [drawing thread] Runs `step` on a new thread: 1 started; 0 when a step
  // still runs (refused, nothing reported) or the thread could not start
  // (reported at level 1 with `failure`, a format taking the system's text,
  // then a trace "file:%s line:%d" with `unit` and `line`; busy is clear
  // again).
  int Start(std::function<void()> step, const char* failure, const char* unit, int line);
  // [any thread] A step runs.
  bool Busy() const { return busy_.load(std::memory_order_acquire); }
  // [drawing thread] Waits for the running step, if any, to end.
  void Wait();

 private:
  std::atomic<bool> busy_{false};
  std::thread thread_;
};

}  // namespace sculpt
