// Private: runs the threads of one block. Threads start in a plain loop on
// the worker's own stack; the first one that waits at a barrier or a warp
// vote turns the block to fibers (the waiting thread stays on the worker's
// stack and hosts the scheduling), so a kernel that never waits pays nothing.
#pragma once

#include <boost/context/fiber.hpp>

#include <cstddef>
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
  void Give(Fiber_Stack* stack) { free_.push_back(stack); }

 private:
  std::vector<Fiber_Stack*> all_;
  std::vector<Fiber_Stack*> free_;
};

enum : int { Wait_None = -1 };

struct Thread_Slot {
  boost::context::fiber fiber;  // the suspended thread
  boost::context::fiber sched;  // the scheduler, while the thread runs
  uint3 idx{};
  int wait = Wait_None;
  int value = 0;
  unsigned mask = 0;
  int result = 0;
  bool started = false;
  bool done = false;
  bool host = false;
  Fiber_Stack* stack = nullptr;
};

struct Block_Run {
  // Set per block.
  const void* launch = nullptr;
  Thread_Fn thread_fn = nullptr;
  unsigned count = 0;  // threads in the block
  bool fiber_mode = false;
  bool aborted = false;

  // Fiber mode.
  std::vector<Thread_Slot> slots;
  unsigned live = 0;      // threads not finished
  unsigned at_block = 0;  // threads waiting at the block barrier
  unsigned at_warp = 0;   // threads waiting at a warp vote
  void* tsan_host = nullptr;
  Stack_Pool stacks;

  void Begin(const void* l, Thread_Fn fn, unsigned n);
  // The thread with linear index `host` (on the worker's stack) waits first.
  void Enter_Fibers(unsigned host);
  // Runs fibers until `host` is released, or (NULL) until all have ended.
  void Schedule(Thread_Slot* host);
  void Host_Done(unsigned host);
  int Wait(Wait_Kind kind, int value, unsigned mask);
  // Linear index of the thread the worker's state names.
  unsigned Linear_Of_Current() const { return Linear(State.thread_idx); }

 private:
  void Resume(unsigned i);
  bool Release();
  void Abort();
  unsigned Linear(uint3 t) const;
};

// The worker thread's runner (one block at a time per thread).
Block_Run& Worker_Block();

}  // namespace vorlan_device
