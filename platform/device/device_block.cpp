#include "platform/device/device_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/device/device_internal.h"
#include "platform/device/device_sanitizer.h"

#if !defined(__x86_64__)
#error "the CPU device's fiber switch is written for x86-64"
#endif

// Saves the callee-saved registers on the current stack, stores the stack
// pointer at *save and continues on the stack `to` saved the same way. The
// floating-point control words are not switched: every thread of a block
// runs under the worker's, and saving and loading them made up most of the
// cost of a switch.
extern "C" void vorlan_device_switch(void** save, void* to);
// First frame of a new fiber: calls r13(r12) and never returns.
extern "C" void vorlan_device_fiber_start();

asm(R"(
  .text
  .globl vorlan_device_switch
  .hidden vorlan_device_switch
  .type vorlan_device_switch,@function
  .p2align 4
vorlan_device_switch:
  .cfi_startproc
  pushq %rbp
  .cfi_adjust_cfa_offset 8
  pushq %rbx
  .cfi_adjust_cfa_offset 8
  pushq %r12
  .cfi_adjust_cfa_offset 8
  pushq %r13
  .cfi_adjust_cfa_offset 8
  pushq %r14
  .cfi_adjust_cfa_offset 8
  pushq %r15
  .cfi_adjust_cfa_offset 8
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  popq %r15
  .cfi_adjust_cfa_offset -8
  popq %r14
  .cfi_adjust_cfa_offset -8
  popq %r13
  .cfi_adjust_cfa_offset -8
  popq %r12
  .cfi_adjust_cfa_offset -8
  popq %rbx
  .cfi_adjust_cfa_offset -8
  popq %rbp
  .cfi_adjust_cfa_offset -8
  ret
  .cfi_endproc
  .size vorlan_device_switch,.-vorlan_device_switch

  .globl vorlan_device_fiber_start
  .hidden vorlan_device_fiber_start
  .type vorlan_device_fiber_start,@function
  .p2align 4
vorlan_device_fiber_start:
  .cfi_startproc
  .cfi_undefined rip
  movq %r12, %rdi
  callq *%r13
  ud2
  .cfi_endproc
  .size vorlan_device_fiber_start,.-vorlan_device_fiber_start
)");

namespace vorlan_device {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t Stack_Size = 512 * 1024;
#else
constexpr std::size_t Stack_Size = 64 * 1024;
#endif

// A new fiber's stack as the switch expects to find it: six registers
// (r12 = the runner, r13 = the main function), then the start frame's
// address, so that the start frame begins on a 16-byte boundary and its
// call enters the main function aligned as the ABI wants.
void* Prepare_Stack(void* top, Block_Run* run, void (*main)(Block_Run*)) {
  auto* sp = reinterpret_cast<std::uintptr_t*>(reinterpret_cast<std::uintptr_t>(top) & ~std::uintptr_t{15});
  *--sp = reinterpret_cast<std::uintptr_t>(&vorlan_device_fiber_start);
  *--sp = 0;                                              // rbp
  *--sp = 0;                                              // rbx
  *--sp = reinterpret_cast<std::uintptr_t>(run);          // r12
  *--sp = reinterpret_cast<std::uintptr_t>(main);         // r13
  *--sp = 0;                                              // r14
  *--sp = 0;                                              // r15
  return sp;
}

__attribute__((noinline)) void Run_Thread(Block_Run* run) { run->thread_fn(run->launch); }

// The loop of a kernel thread's fiber: it runs one thread after another
// (of this block or a later one on the same worker), and leaves only when
// the worker's runner goes, by switching away for good.
void Fiber_Main(Block_Run* run) {
  for (;;) {
    Run_Thread(run);
    run->End_Thread();
    if (run->quitting) {
      Tsan_Switch_To(run->tsan_quit);
      void* unused = nullptr;
      vorlan_device_switch(&unused, run->quit_sp);
    }
  }
}

}  // namespace

// Per thread, not a cache: the block and thread a worker runs now, set for
// each block.
constinit thread_local Thread_State State{};

Stack_Pool::~Stack_Pool() {
  for (Fiber_Stack* s : all_) {
    Tsan_Destroy_Fiber(s->tsan_fiber);
    munmap(s->mapping, s->mapped);
    delete s;
  }
}

Fiber_Stack* Stack_Pool::Take() {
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
  // Per thread, not a cache: the worker's block and its fibers, reused from
  // block to block and set anew by Begin.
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

void Block_Run::Enter_Fibers(unsigned first) {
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
    s.started = t <= first;  // the one on the worker's stack needs no fiber
    s.done = t < first;      // the threads before it ran to their end already
    s.stack = nullptr;
    s.tsan = t == first ? tsan_host : nullptr;
  }
  host = first;
  live = count - first;
  at_block = 0;
  at_warp = 0;
}

Block_Run::~Block_Run() {
  quitting = true;
  tsan_quit = Tsan_Current_Fiber();
  while (!idle.empty()) {
    const Idle_Fiber f = idle.back();
    idle.pop_back();
    Tsan_Switch_To(f.stack->tsan_fiber);
    vorlan_device_switch(&quit_sp, f.sp);
  }
}

bool Block_Run::Start(unsigned i) {
  Thread_Slot& s = slots[i];
  if (!idle.empty()) {
    s.sp = idle.back().sp;
    s.stack = idle.back().stack;
    idle.pop_back();
  } else {
    s.stack = stacks.Take();
    if (s.stack == nullptr) {
      // No stack: the block cannot run as written; fail the launch.
      Sticky_Set(cudaErrorLaunchFailure);
      aborted = true;
      s.done = true;
      --live;
      return false;
    }
    s.sp = Prepare_Stack(s.stack->top, this, &Fiber_Main);
  }
  s.started = true;
  s.tsan = s.stack->tsan_fiber;
  return true;
}

unsigned Block_Run::Pick(unsigned me) {
  if (live == 0) return host;
  for (;;) {
    // Those after `me` have not reached the barrier of this pass yet.
    for (unsigned t = me + 1; t < count; ++t) {
      if (Runnable(t)) return t;
    }
    const bool released = Release();
    for (unsigned t = 0; t <= me && t < count; ++t) {
      if (Runnable(t)) return t;
    }
    if (!released) Abort();
  }
}

unsigned Block_Run::Next(unsigned me) {
  for (;;) {
    const unsigned next = Pick(me);
    if (next == me || slots[next].started || Start(next)) {
      if (next != me) {
        State.thread_idx = slots[next].idx;
        Tsan_Switch_To(slots[next].tsan);
      }
      return next;
    }
  }
}

void Block_Run::End_Thread() {
  const unsigned me = Linear(State.thread_idx);
  Thread_Slot& s = slots[me];
  s.done = true;
  --live;
  const unsigned next = Next(me);
  // Parked only now that Next has run: Next may hand an idle fiber to a
  // thread, and this one is still running.
  idle.push_back(Idle_Fiber{nullptr, s.stack});
  vorlan_device_switch(&idle.back().sp, slots[next].sp);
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
  const unsigned next = Next(me);
  if (next != me) vorlan_device_switch(&s.sp, slots[next].sp);
  return s.result;
}

void Block_Run::Finish() {
  Thread_Slot& s = slots[host];
  s.done = true;
  --live;
  if (live == 0) return;
  const unsigned next = Next(host);
  // The last thread to end resumes the worker here.
  if (next != host) vorlan_device_switch(&s.sp, slots[next].sp);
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

int Block_Wait(Wait_Kind kind, int value, unsigned mask) {
  Thread_State& st = State;
  if (st.lockstep) {
    // One caller stands for the whole block: there is no per-thread value
    // to count or vote on.
    Trap();
    return 0;
  }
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
