/*
 * A nesting count, read as each scope opens, decides which run may call the installed function.
 */
#include "core/services/read_run.h"

namespace {

// GUI thread only, like the lines.
Read_Run_Serve_Fct Serve = nullptr;
int Depth = 0;

}  // namespace

void Read_Run_Install(Read_Run_Serve_Fct serve) { Serve = serve; }

Read_Run_Scope::Read_Run_Scope() : outer_(Depth == 0) { ++Depth; }

Read_Run_Scope::~Read_Run_Scope() { --Depth; }

// For three files, Serve gets 1, then 2; the last only counts.
void Read_Run_Scope::File_Done(bool more) {
  ++done_;
  if (!outer_ || !more || Serve == nullptr) return;
  Serve(done_);
}

bool Read_Run_Active() { return Depth > 0; }
