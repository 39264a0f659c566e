#include "platform/device/device_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/preallocated.hpp>
#include <boost/context/stack_context.hpp>

#include <memory>

#include "platform/device/device_internal.h"
#include "platform/device/device_sanitizer.h"

namespace vorlan_device {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t Stack_Size = 512 * 1024;
#else
constexpr std::size_t Stack_Size = 64 * 1024;
#endif

// Hands a pooled stack to a fiber and takes it back when the fiber ends
// (boost calls deallocate after it has left that stack).
struct Pool_Allocator {
  Stack_Pool* pool;
  Fiber_Stack* stack;
  boost::context::stack_context allocate() {
    boost::context::stack_context sc;
    sc.size = stack->usable;
    sc.sp = stack->top;
    return sc;
  }
  void deallocate(boost::context::stack_context&) noexcept { pool->Give(stack); }
};

}  // namespace

// The first frame of a kernel thread's fiber. It ends after the switch back
// to the scheduler has been announced, so the race checker must not see
// its exit: that would pop a frame of the scheduler's stack.
struct Fiber_Entry {
  Block_Run* self;
  unsigned i;
  __attribute__((no_sanitize_thread)) boost::context::fiber operator()(boost::context::fiber&& sched) const {
    Thread_Slot& me = self->slots[i];
    me.sched = std::move(sched);
    Run_Thread(self);
    me.done = true;
    Tsan_Switch_To(self->tsan_host);
    return std::move(me.sched);
  }
  __attribute__((noinline)) static void Run_Thread(Block_Run* run) { run->thread_fn(run->launch); }
};

constinit thread_local Thread_State State{};

Stack_Pool::~Stack_Pool() {
  for (Fiber_Stack* s : all_) {
    Tsan_Destroy_Fiber(s->tsan_fiber);
    munmap(s->mapping, s->mapped);
    delete s;
  }
}

Fiber_Stack* Stack_Pool::Take() {
  if (!free_.empty()) {
    Fiber_Stack* s = free_.back();
    free_.pop_back();
    return s;
  }
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t mapped = Stack_Size + page;
  void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  // The lowest page stays inaccessible: an overflowing kernel thread faults
  // instead of writing into its neighbour's stack.
  (void)mprotect(m, page, PROT_NONE);
  auto s = std::make_unique<Fiber_Stack>();
  s->mapping = m;
  s->mapped = mapped;
  // Tops staggered over a page: stacks that all start at the same page
  // offset fight for the same cache sets at every switch.
  const std::size_t colour = (all_.size() * 5 % 64) * 64;
  s->top = static_cast<char*>(m) + mapped - colour;
  s->usable = Stack_Size - colour;
  s->tsan_fiber = Tsan_Create_Fiber();
  all_.push_back(s.get());
  return s.release();
}

Block_Run& Worker_Block() {
  static thread_local Block_Run run;
  return run;
}

unsigned Block_Run::Linear(uint3 t) const {
  const dim3 bd = State.block_dim;
  return t.x + bd.x * (t.y + bd.y * t.z);
}

void Block_Run::Begin(const void* l, Thread_Fn fn, unsigned n) {
  launch = l;
  thread_fn = fn;
  count = n;
  fiber_mode = false;
  aborted = false;
}

void Block_Run::Enter_Fibers(unsigned host) {
  fiber_mode = true;
  State.fibered = true;
  tsan_host = Tsan_Current_Fiber();
  if (slots.size() < count) slots.resize(count);
  const dim3 bd = State.block_dim;
  for (unsigned t = 0; t < count; ++t) {
    Thread_Slot& s = slots[t];
    s.idx = uint3{t % bd.x, (t / bd.x) % bd.y, t / (bd.x * bd.y)};
    s.wait = Wait_None;
    s.value = 0;
    s.mask = 0;
    s.result = 0;
    s.started = false;
    s.done = t < host;  // the threads before it ran to their end already
    s.host = t == host;
    s.stack = nullptr;
  }
  live = count - host;
  at_block = 0;
  at_warp = 0;
}

void Block_Run::Resume(unsigned i) {
  Thread_Slot& s = slots[i];
  State.thread_idx = s.idx;
  if (!s.started) {
    s.stack = stacks.Take();
    if (s.stack == nullptr) {
      // No stack: the block cannot run as written; fail the launch.
      Sticky_Set(cudaErrorLaunchFailure);
      aborted = true;
      s.done = true;
      --live;
      return;
    }
    s.started = true;
    Pool_Allocator alloc{&stacks, s.stack};
    boost::context::preallocated where(s.stack->top, s.stack->usable, alloc.allocate());
    Block_Run* self = this;
    s.fiber = boost::context::fiber(std::allocator_arg, where, alloc, Fiber_Entry{self, i});
  }
  Tsan_Switch_To(s.stack->tsan_fiber);
  s.fiber = std::move(s.fiber).resume();
  if (s.done) --live;
}

int Block_Run::Wait(Wait_Kind kind, int value, unsigned mask) {
  Thread_State& st = State;
  const unsigned me = Linear(st.thread_idx);
  if (!fiber_mode) Enter_Fibers(me);
  Thread_Slot& s = slots[me];
  s.wait = kind;
  s.value = value;
  s.mask = mask;
  if (kind == Wait_Ballot || kind == Wait_Warp) {
    ++at_warp;
  } else {
    ++at_block;
  }
  if (s.host) {
    Schedule(&s);
    st.thread_idx = s.idx;
  } else {
    Tsan_Switch_To(tsan_host);
    s.sched = std::move(s.sched).resume();
  }
  return s.result;
}

void Block_Run::Host_Done(unsigned host) {
  Thread_Slot& s = slots[host];
  s.done = true;
  s.host = false;
  --live;
}

bool Block_Run::Release() {
  bool released = false;
  if (at_block > 0 && at_block == live) {
    int sum = 0;
    int all = 1;
    for (unsigned t = 0; t < count; ++t) {
      const Thread_Slot& s = slots[t];
      if (s.done || s.wait < Wait_Sync || s.wait > Wait_Or) continue;
      sum += s.value;
      all &= s.value;
    }
    for (unsigned t = 0; t < count; ++t) {
      Thread_Slot& s = slots[t];
      if (s.done || s.wait < Wait_Sync || s.wait > Wait_Or) continue;
      s.result = s.wait == Wait_Count ? sum : s.wait == Wait_And ? all : s.wait == Wait_Or ? (sum > 0) : 0;
      s.wait = Wait_None;
    }
    at_block = 0;
    released = true;
  }
  if (at_warp > 0) {
    const unsigned warps = (count + 31) / 32;
    for (unsigned w = 0; w < warps; ++w) {
      const unsigned first = w * 32;
      const unsigned lanes = count - first < 32 ? count - first : 32;
      unsigned mask = 0;
      bool any = false;
      for (unsigned l = 0; l < lanes; ++l) {
        const Thread_Slot& s = slots[first + l];
        if (!s.done && (s.wait == Wait_Ballot || s.wait == Wait_Warp)) {
          mask = s.mask;
          any = true;
          break;
        }
      }
      if (!any) continue;
      // Every lane named by the mask that is still running must be here.
      bool ready = true;
      unsigned ballot = 0;
      for (unsigned l = 0; l < lanes; ++l) {
        if ((mask >> l & 1u) == 0) continue;
        const Thread_Slot& s = slots[first + l];
        if (s.done) continue;
        if (s.wait != Wait_Ballot && s.wait != Wait_Warp) {
          ready = false;
          break;
        }
        if (s.value != 0) ballot |= 1u << l;
      }
      if (!ready) continue;
      for (unsigned l = 0; l < lanes; ++l) {
        if ((mask >> l & 1u) == 0) continue;
        Thread_Slot& s = slots[first + l];
        if (s.done || (s.wait != Wait_Ballot && s.wait != Wait_Warp)) continue;
        s.result = static_cast<int>(ballot);
        s.wait = Wait_None;
        --at_warp;
        released = true;
      }
    }
  }
  return released;
}

void Block_Run::Abort() {
  // The threads wait for each other in a way that can never end (a barrier
  // some of them never reach): the launch fails and every waiter goes on.
  Sticky_Set(cudaErrorLaunchFailure);
  aborted = true;
  for (unsigned t = 0; t < count; ++t) {
    Thread_Slot& s = slots[t];
    if (!s.done && s.wait != Wait_None) {
      s.wait = Wait_None;
      s.result = 0;
    }
  }
  at_block = 0;
  at_warp = 0;
}

void Block_Run::Schedule(Thread_Slot* host) {
  for (;;) {
    const bool released = Release();
    if (host != nullptr && host->wait == Wait_None) return;
    if (host == nullptr && live == 0) return;
    bool ran = false;
    for (unsigned t = 0; t < count; ++t) {
      Thread_Slot& s = slots[t];
      if (s.host || s.done || s.wait != Wait_None) continue;
      Resume(t);
      ran = true;
    }
    if (!ran && !released) Abort();
  }
}

int Block_Wait(Wait_Kind kind, int value, unsigned mask) {
  Thread_State& st = State;
  Block_Run* b = st.block;
  if (b == nullptr || b->count <= 1 || b->aborted) {
    // A lone thread meets nobody at a barrier.
    if (b != nullptr && b->aborted) return 0;
    if (kind == Wait_Ballot) return value != 0 ? 1 : 0;
    return value;
  }
  return b->Wait(kind, value, mask);
}

void Trap() {
  Sticky_Set(cudaErrorIllegalInstruction);
}

}  // namespace vorlan_device
