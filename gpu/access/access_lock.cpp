#include "gpu/access/access_lock.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "gpu/access/access_hold.h"
#include "support/utilcore/messages.h"

std::atomic<uint8_t> Delay_Loop{0};
std::atomic<uint8_t> Delay_Min{6};
std::atomic<uint8_t> Delay_Max{28};

namespace {

struct Gpu_Lock {
  // Timed, so that the fatal path can give up on a holder that never
  // lets go (Access_Cuda_Data_Init_Within).
  std::recursive_timed_mutex mutex;
  // Written only by the holder; read by any thread to refuse non-owners.
  std::atomic<std::thread::id> owner{};
  std::atomic<int> count{0};
  // Threads blocked in Enter: the time slices' pauses give the lock away
  // only when someone wants it.
  std::atomic<int> waiting{0};
};

Gpu_Lock& Lock() {
  static Gpu_Lock lock;
  return lock;
}

void Entered(Gpu_Lock& l) {
  l.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  l.count.fetch_add(1, std::memory_order_relaxed);
}

void Enter() {
  Gpu_Lock& l = Lock();
  if (!l.mutex.try_lock()) {
    l.waiting.fetch_add(1, std::memory_order_relaxed);
    l.mutex.lock();
    l.waiting.fetch_sub(1, std::memory_order_relaxed);
  }
  Entered(l);
}

bool Enter_Within(unsigned ms) {
  Gpu_Lock& l = Lock();
  if (!l.mutex.try_lock()) {
    l.waiting.fetch_add(1, std::memory_order_relaxed);
    const bool got = l.mutex.try_lock_for(std::chrono::milliseconds(ms));
    l.waiting.fetch_sub(1, std::memory_order_relaxed);
    if (!got) return false;
  }
  Entered(l);
  return true;
}

void Leave(const char* format, const char* label) {
  Gpu_Lock& l = Lock();
  // The owner test also covers a count of 0: nobody owns a free lock. A
  // thread that does not hold the lock must not release someone else's.
  if (l.owner.load(std::memory_order_relaxed) != std::this_thread::get_id() ||
      l.count.load(std::memory_order_relaxed) == 0) {
    Error_Fct(hwnd, Level_Trace, format, label != nullptr ? label : "---");
    return;
  }
  if (l.count.fetch_sub(1, std::memory_order_relaxed) == 1) l.owner.store(std::thread::id{}, std::memory_order_relaxed);
  l.mutex.unlock();
}

}  // namespace

void Access_Cuda_Create() { (void)Lock(); }

void Access_Cuda_Cleanup() {}

void Access_Cuda_Data_Init(const char*) { Enter(); }

void Access_Cuda_Loop_Init(const char*) { Enter(); }

int Access_Cuda_Data_Init_Within(const char*, unsigned ms) { return Enter_Within(ms) ? 1 : 0; }

void Access_Cuda_Data_End(const char* label) {
  Leave("ERROR: called Access_Cuda_Data_End(%s) while not in a critical section!", label);
}

void Access_Cuda_Loop_End(const char* label) {
  Leave("ERROR: called Access_Cuda_Loop_End(%s) while not in a critical section!", label);
}

int Access_Cuda_Leave_All(const char* label) {
  int left = 0;
  while (Access_Cuda_Owned() == 1) {
    Access_Cuda_Data_End(label);
    ++left;
  }
  return left;
}

int Access_Cuda_Count() { return Lock().count.load(std::memory_order_relaxed); }

int Access_Cuda_Waiting() { return Lock().waiting.load(std::memory_order_relaxed); }

int Access_Cuda_Owned() {
  Gpu_Lock& l = Lock();
  return l.owner.load(std::memory_order_relaxed) == std::this_thread::get_id() && l.count.load() > 0;
}

void Access_Cuda_Hold::Pause(const char* phase, int ms) {
  if (!held_) return;
  Access_Cuda_Loop_End(phase);
  if (Access_Cuda_Waiting() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  Access_Cuda_Loop_Init(phase);
}
