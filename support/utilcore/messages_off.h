// Quieting one thread's messages.
#pragma once

// [any thread] While one lives on a thread, Error_Fct drops every message of
// that thread except queries, as Error_Fct_Disable does for all threads: a
// worker that probes many files (the file browser's scan) quiets its own
// readers without silencing the rest of the program. Scopes nest; construct
// and destroy on the same thread.
class Thread_Messages_Off {
 public:
  Thread_Messages_Off();
  ~Thread_Messages_Off();
  Thread_Messages_Off(const Thread_Messages_Off&) = delete;
  Thread_Messages_Off& operator=(const Thread_Messages_Off&) = delete;
};

// [any thread] True while a Thread_Messages_Off scope is open on this thread.
[[nodiscard]] bool Messages_Off_Here();
