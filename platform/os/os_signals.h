// The signals that ask a program to end (SIGINT from Ctrl+C, SIGTERM from a
// logout, `kill` or a service manager) turned into an ordinary call on a
// thread of the program's own.
//
// Nothing runs inside a signal handler: the signals are blocked in the
// thread that starts the watcher, and so in every thread started after it,
// and a watcher thread reads them from a signalfd. Its call may therefore do
// anything a worker thread may (post a message to the GUI thread, log).
// Programs spawned meanwhile must not inherit the blocked mask: see
// Os_Quit_Signals_Mask_Before().
#pragma once

#include <csignal>

#include "platform/os/os_thread.h"

class Os_Quit_Signals {
 public:
  // [watcher thread] Told the number of each ending signal that arrives.
  using Handler = void (*)(int signal_number);

  Os_Quit_Signals() = default;
  // Stops and joins the watcher, takes any ending signal still pending (so
  // it cannot end the process once unblocked) and restores the signal mask.
  ~Os_Quit_Signals();
  Os_Quit_Signals(const Os_Quit_Signals&) = delete;
  Os_Quit_Signals& operator=(const Os_Quit_Signals&) = delete;

  // [the program's first thread, before it starts any other] Blocks SIGINT
  // and SIGTERM and starts the watcher calling `handler`. 1 on success; 0
  // when already started, `handler` is NULL or the system refuses, with the
  // mask left as it was.
  [[nodiscard]] int Start(Handler handler);

 private:
  Os_Thread watcher_;
  int signal_fd_ = -1;
  int stop_fd_ = -1;
  bool masked_ = false;
  sigset_t old_mask_{};
};

// [any thread] The signal mask the process had before the first
// Os_Quit_Signals started, for a child program to start with (empty when
// none started).
sigset_t Os_Quit_Signals_Mask_Before();
