// Trace levels a thread sets for itself around one call.
//
// A header read dumps whole data sets at trace levels the user rarely wants:
// the reader that starts one lowers the trace and dump levels for its own
// thread only, for the length of the call. Every other thread keeps the
// process-wide Flag_Trace and Flag_Stool, which nobody writes meanwhile, so
// a worker's trace lines are never silenced by a read on the GUI thread.
#pragma once

#include <cstdint>

// [any thread] The trace level the calling thread works at: the innermost
// Thread_Trace_Levels scope open on this thread, else Flag_Trace. Error_Fct
// filters trace lines by it.
[[nodiscard]] int Trace_Level_Here();

// [any thread] The level object dumps are written at on the calling thread:
// the innermost scope's, else Flag_Stool.
[[nodiscard]] int Stool_Level_Here();

// [any thread] Sets this thread's trace and dump levels until destroyed;
// scopes nest and restore the one outside them. Construct and destroy on
// the same thread.
class Thread_Trace_Levels {
 public:
  Thread_Trace_Levels(int trace, int stool);
  ~Thread_Trace_Levels();
  Thread_Trace_Levels(const Thread_Trace_Levels&) = delete;
  Thread_Trace_Levels& operator=(const Thread_Trace_Levels&) = delete;

 private:
  const Thread_Trace_Levels* outer_;
  int trace_;
  int stool_;
  friend int Trace_Level_Here();
  friend int Stool_Level_Here();
};
