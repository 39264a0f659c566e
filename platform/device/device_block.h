// Private: runs the threads of one block. Threads start in a plain loop on
// the worker's own stack; the first one that waits at a barrier or a warp
// vote turns the block to fibers (the waiting thread stays on the worker's
// stack), so a kernel that never waits pays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device/device_kernel.h"

namespace vorlan_device {

// Stacks of the fibers, kept for the life of the worker thread.
struct Fiber_Stack {
  void* mapping = nullptr;  // guard page included
  std::size_t mapped = 0;
  void* top = nullptr;
  std::size_t usable = 0;
  void* tsan_fiber = nullptr;
};

class Stack_Pool {
 public:
  Stack_Pool() = default;
  ~Stack_Pool();
  Stack_Pool(const Stack_Pool&) = delete;
  Stack_Pool& operator=(const Stack_Pool&) = delete;
  // NULL when the system has no memory for another stack.
  Fiber_Stack* Take();

 private:
  std::vector<Fiber_Stack*> all_;
};

enum : int { Wait_None = -1 };

struct Thread_Slot {
  // The saved stack pointer of the thread while it is suspended. For the
  // thread that started on the worker's stack, once it has ended: the
  // worker, waiting for the others to end.
  void* sp = nullptr;
  uint3 idx{};
  int wait = Wait_None;
  int value = 0;
  unsigned mask = 0;
  int result = 0;
  bool started = false;
  bool done = false;
  Fiber_Stack* stack = nullptr;
  void* tsan = nullptr;
};

// A fiber whose thread has ended, parked at the end of its loop; the next
// thread that needs a fiber takes it over instead of creating one.
struct Idle_Fiber {
  void* sp = nullptr;
  Fiber_Stack* stack = nullptr;
};

// Threads hand the worker straight to the next runnable thread of the block
// (one stack switch per thread and barrier, no scheduler in between),
// taking them in index order; the barrier opens when a pass finds nobody
// runnable.
struct Block_Run {
  // Set per block.
  const void* launch = nullptr;
  Thread_Fn thread_fn = nullptr;
  unsigned count = 0;  // threads in the block
  bool fiber_mode = false;
  bool aborted = false;

  // Fiber mode.
  std::vector<Thread_Slot> slots;
  unsigned host = 0;      // the thread that started on the worker's stack
  unsigned live = 0;      // threads not finished
  unsigned at_block = 0;  // threads waiting at the block barrier
  unsigned at_warp = 0;   // threads waiting at a warp vote
  void* tsan_host = nullptr;
  Stack_Pool stacks;
  std::vector<Idle_Fiber> idle;
  bool quitting = false;
  void* quit_sp = nullptr;
  void* tsan_quit = nullptr;

  Block_Run() = default;
  Block_Run(const Block_Run&) = delete;
  Block_Run& operator=(const Block_Run&) = delete;
  // Lets every idle fiber leave its loop before the stacks go.
  ~Block_Run();

  void Begin(const void* l, Thread_Fn fn, unsigned n);
  // The thread with linear index `first` (on the worker's stack) waits first.
  void Enter_Fibers(unsigned first);
  int Wait(Wait_Kind kind, int value, unsigned mask);
  // The thread on the worker's stack has ended: runs the others to their end.
  void Finish();
  // [fiber] The thread of the calling fiber has ended: parks the fiber and
  // hands the worker on; returns when the fiber has a new thread to run.
  void End_Thread();

 private:
  // The next thread to run after `me` waited or ended, its fiber ready;
  // `me` when it was released at once; `host` (the worker) when all ended.
  unsigned Next(unsigned me);
  unsigned Pick(unsigned me);
  bool Start(unsigned i);
  bool Runnable(unsigned i) const {
    const Thread_Slot& s = slots[i];
    return !s.done && s.wait == Wait_None;
  }
  bool Release();
  void Abort();
  unsigned Linear(uint3 t) const;
};

// The worker thread's runner (one block at a time per thread).
Block_Run& Worker_Block();

}  // namespace vorlan_device
