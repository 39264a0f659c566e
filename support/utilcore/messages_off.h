// Quieting one thread's messages, and asking whether a message would be
// dropped.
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

// [any thread] Whether Error_Fct, called now on this thread, would drop a
// message of `level` unformatted (the filters Error_Fct lists): lets a caller
// skip work it does only for such messages, such as a dump that formats
// every attribute of a header.
[[nodiscard]] bool Error_Fct_Drops(int level);
