#include "support/utilcore/trace_scope.h"

#include "support/utilcore/messages.h"

namespace {
// Per thread, not a cache: set and reset by the scopes.
thread_local const Thread_Trace_Levels* Innermost = nullptr;
}  // namespace

int Trace_Level_Here() { return Innermost != nullptr ? Innermost->trace_ : Flag_Trace; }

int Stool_Level_Here() { return Innermost != nullptr ? Innermost->stool_ : Flag_Stool; }

Thread_Trace_Levels::Thread_Trace_Levels(int trace, int stool) : outer_(Innermost), trace_(trace), stool_(stool) {
  Innermost = this;
}

Thread_Trace_Levels::~Thread_Trace_Levels() { Innermost = outer_; }
