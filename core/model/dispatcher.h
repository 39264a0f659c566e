// The worker-thread dispatcher: long per-frame jobs run on worker threads,
// one thread per frame, at most `$COMPUTER_THREAD_NB` at a time, one job in
// the whole program at a time.
//
// A caller fills a Dispatch_Job (items malloc'd: the controller frees them)
// and starts a controller on a thread of its own with Fct_Dispatch_Launch.
// The controller holds the exclusion mutex and the broadcasting hold for the
// whole job and releases both, the item array and the interface locks on
// every way out. Every worker is joined before the job's shared state (the
// semaphore, the id table, the worker records) goes, also after a worker
// timed out (reported, then waited for).
//
// `$COMPUTER_THREAD_ID` is a module variable whose storage is a pointer
// (std::uint32_t*) to the id table of the running job, NULL between jobs;
// entry i is the id of the worker in slot i, 0 when free. Entries are read
// and written atomically.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"

// What each worker receives.
struct Dispatch_Data {
  void* item;      // the frame
  void* shared;    // the job's shared argument
  void* progress;  // the job's progress window or NULL
  std::uint64_t user_data;
};

// A worker: processes data->item and calls Fct_Dispatch_End before it returns.
using Dispatch_Worker_Fct = unsigned (*)(void* data);

struct Dispatch_Job {
  const char* undo_text_1 = nullptr;  // label jobs: the undo entry's texts
  const char* undo_text_2 = nullptr;
  Redraw_Word redraw_mask;            // Fct_Dispatch_Other: raised at the end (0: none)
  std::int32_t item_nb = 0;
  void** items = nullptr;  // malloc'd by the caller, freed by the controller
  void* shared = nullptr;
  std::int32_t spacing = 1;      // interleave step of the start order (below 1: 1)
  std::uint32_t stack_size = 0;  // bytes per worker, 0: the system's default
  std::int32_t timeout = 0;      // seconds; 0: $COMPUTER_TIMEOUT × 1.25 s
  void* progress = nullptr;      // a progress window (widgets/progressbar) or NULL
  Dispatch_Worker_Fct worker = nullptr;
  void (*end_callback)(std::uint64_t user_data) = nullptr;
  std::uint64_t user_data = 0;
};

inline constexpr unsigned DISPATCH_EXCLUSION_MS = 37500;

class Os_Mutex;
// [any thread] The exclusion a job holds from its start to its end: taking
// it waits until no job runs and keeps the next one from starting.
Os_Mutex& Dispatch_Exclusion();

// [gui thread, start-up] Prepares the exclusion (kept for the host's order).
void Fct_Dispatch_Init();
// [gui thread, shutdown] Waits for every controller started by
// Fct_Dispatch_Launch; jobs launched afterwards run whole again.
void Fct_Dispatch_Cleanup();
// [any thread, shutdown] Tells every job to start no more workers: a
// running job ends once the workers it started have ended, a job not yet
// started does not start. Until Fct_Dispatch_Cleanup.
void Fct_Dispatch_Stop();
// [gui thread, shutdown] Joins the controllers started by
// Fct_Dispatch_Launch that end within `timeout_ms`: 1 when none is left.
int Fct_Dispatch_Join(unsigned timeout_ms);

// [controller thread] The controllers: grey-level jobs, label jobs (recorded
// for undo), anything else. `job` is a Dispatch_Job that stays the caller's
// (its items are freed). Answer 1.
unsigned Fct_Dispatch_GLI(void* job);
unsigned Fct_Dispatch_TAG(void* job);
unsigned Fct_Dispatch_Other(void* job);
// [any thread] Runs `controller` with `job` on a new thread owned by the
// library (joined at the next launch once it ended, or at cleanup; a
// process that exits without cleanup stops the jobs and waits at most 1 s
// for them, before what existed at the first launch is destroyed). 1
// started; 0 when the thread could not be made (reported; the job's items
// are freed and the interface locks cleared).
int Fct_Dispatch_Launch(unsigned (*controller)(void*), Dispatch_Job* job);

// [controller thread, exclusion held] Runs the job's workers and waits for
// them. 1 done; 0 on an allocation failure (reported).
int Fct_Dispatch(Dispatch_Job* job);
// [worker thread] The worker's last call: frees its slot and its id entry.
void Fct_Dispatch_End();

// [any thread] Position of the calling thread in `$COMPUTER_THREAD_ID`
// (first `$COMPUTER_THREAD_NB` entries), -1 when none or no job runs.
int Dispatch_Thread_Slot();
// [any thread] `$COMPUTER_THREAD_NB` when `$COMPUTER_THREAD_ID` holds a table, else 0.
int Dispatch_Thread_Table_Size();
