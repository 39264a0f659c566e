// Pieces shared by the progress window's own files; not part of its interface.
#pragma once

#include <mutex>

#include "widgets/progressbar/progress.h"

namespace progress_internal {

// Guards the set of live objects. Taken before an object's Object_Lock and
// never while holding it or the drawing lock.
std::mutex& Live_Lock();
// [Live_Lock held] Whether `p` is a live progress object.
bool Is_Live(const void* p);
// [gui thread] Adds and removes an object.
void Add_Live(Progress* p);
void Remove_Live(Progress* p);

// The process-wide highlight callback (the last Progress_Init's).
extern std::atomic<Progress_Callback> HighLight_Callback;

}  // namespace progress_internal
