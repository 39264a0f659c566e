// The one-shot worker of a menu page: a page's long step (a whole-volume
// GPU pass) runs on a thread of its own so the headset keeps its frame
// rate. One at a time per page: a start while the last one has not been
// finished is refused. The body runs on the worker; the page's `finish`
// runs afterwards on the drawing thread (from the menu's ray pick, every
// frame), so whatever the drawing reads without a lock (the room matrices)
// is written on the thread that reads it. A page is busy from its start
// until its finish has run, also when the thread cannot be started.
//
// Lifetime: a worker is owned by its page (a static object); the mode joins
// every page's worker when it closes (Page_Workers_Join), so no thread is
// left running in the plug-in when it is unloaded.
#pragma once

#include <atomic>
#include <thread>

namespace sculpt {

class Page_Worker {
 public:
  // `name` names the thread in the reports ("VR_Thread_Rotate"), `unit` the
  // page's source in the trace of a failed start.
  Page_Worker(const char* name, const char* unit);
  ~Page_Worker();
  Page_Worker(const Page_Worker&) = delete;
  Page_Worker& operator=(const Page_Worker&) = delete;

  // [drawing thread] Starts `body` on a new thread, `finish` to follow on
  // the drawing thread (either may be NULL). 1 started; 0 refused, one is
  // running or not finished yet; -1 the thread could not start (reported at
  // level 1 "Unable to start <name>\n %s" and level 11 "file:%s line:%d"),
  // the worker not busy.
  int Start(void (*body)(), void (*finish)(), int line);
  // [any thread] From the start until the finish has run.
  bool Busy() const { return busy_.load(); }
  // [drawing thread] When the body has ended: joins it, runs the finish and
  // answers 1; otherwise 0.
  int Finish();
  // [drawing thread] Waits for the body's end, then finishes.
  void Join();

 private:
  const char* name_;
  const char* unit_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> ended_{false};
  void (*finish_)() = nullptr;
  std::thread thread_;
};

// [drawing thread] Finishes every page's worker whose body has ended.
void Page_Workers_Finish();
// [gui thread] Joins and finishes every page's worker (the mode closes).
void Page_Workers_Join();

}  // namespace sculpt
