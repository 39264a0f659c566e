// A menu page's one-shot worker: one thread at a time that runs a page's
// long whole-volume step and ends. A press while it runs is refused; busy
// is raised before the start and cleared by the worker itself as its very
// last act, or by Start when the thread could not be made, so a page never
// stays busy for ever and never clears busy under a running worker. The
// thread is joined before another starts, when the page's owner joins every
// page worker (VR_Page_Workers_Join, at the mode's close), and at the
// latest by the destructor.
//
// A step works on the whole volume and keeps an undo record of its own:
// its thread first waits until the strokes queued before the press are
// brushed and ended (the edit worker may be strokes behind the frames), and
// while a worker is busy no stroke starts (VR_Page_Workers_Busy), so the
// step never works under a stroke nor a stroke under the step.
//
// Widgets belong to the drawing thread: a body never touches them. The page
// reads Busy() on its next frame to show the step as ended. A step whose end
// writes what the drawing reads without a lock (the room's matrices) gives a
// `finish`: it runs on the drawing thread once the body has ended
// (VR_Page_Workers_Finish, every frame), and the worker is busy until then.
//
// Threads: Start, Finish, Join, VR_Page_Workers_Finish and
// VR_Page_Workers_Join on the drawing thread (the mode's GUI thread); Busy
// from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class VR_Page_Worker {
 public:
  // `unit` names the page's source in the trace after a failed start.
  explicit VR_Page_Worker(const char* unit);
  ~VR_Page_Worker();
  VR_Page_Worker(const VR_Page_Worker&) = delete;
  VR_Page_Worker& operator=(const VR_Page_Worker&) = delete;

  // [gui thread] Runs `body` on a new thread named `name`. 1 started; 0
  // refused while a worker runs, or the thread could not be made: then
  // "Unable to start <name>\n %s" is reported at level 1 with the system's
  // text, followed by the level-11 trace "file:<unit> line:<line>", and busy
  // is clear again. `finish` (may be NULL) follows the body on the drawing
  // thread.
  int Start(const char* name, std::function<void()> body, int line, void (*finish)() = nullptr);
  // [gui thread] When the body has ended and its finish waits: joins the
  // thread, runs the finish and clears busy; 1, otherwise 0.
  int Finish();
  // [any thread] A worker runs (or has yet to clear busy at its end).
  bool Busy() const { return busy_.load(std::memory_order_acquire); }
  // [gui thread] Waits for the running worker, if any, to end, then runs
  // its finish.
  void Join();

  // [tests] The next `count` starts fail as the system fails them when it
  // has no thread to give.
  static void Fail_Starts(int count);

 private:
  friend void VR_Page_Workers_Join();
  friend void VR_Page_Workers_Finish();
  friend bool VR_Page_Workers_Busy();
  const char* unit_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> ended_{false};  // the body of a step with a finish has ended
  void (*finish_)() = nullptr;
  std::thread thread_;
  VR_Page_Worker* next_ = nullptr;  // the list of every page worker
};

// [gui thread] Finishes every page worker whose body has ended (each frame).
void VR_Page_Workers_Finish();
// [any thread] A page worker is busy (its step waits for the strokes, runs,
// or has yet to finish).
bool VR_Page_Workers_Busy();
// [gui thread] Joins every page worker of the process (the mode closes; the
// pages' steps must be over before what they use goes).
void VR_Page_Workers_Join();
