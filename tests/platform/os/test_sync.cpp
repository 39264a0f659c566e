// Locks: time-outs that never proceed as if locked, recursion, semaphore
// limits, named mutexes, critical sections and counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/os/os_sync.h"
#include "platform/os/os_thread.h"

namespace {

// Holds `mutex` on another thread between Start() and Stop().
class Holder {
 public:
  explicit Holder(Os_Mutex& mutex) : mutex_(mutex) {}
  // Returns only once the other thread has the mutex. Release opens the thread's gate, the thread
  // locks and then signals `held_`, and this call waits for that signal before it reads `locked_`.
  void Start() {
    ASSERT_EQ(thread_.Create([this] {
      locked_ = mutex_.Lock(Os_Infinite);
      (void)held_.Release();
      (void)stop_.Wait(Os_Infinite);
      // Must run on the thread that locked, since an unlock from any other thread is refused.
      unlocked_ = mutex_.Unlock();
    }), 1);
    thread_.Release();
    ASSERT_EQ(held_.Wait(60000), 1);
    ASSERT_EQ(locked_, 1);
  }
  // The join comes before the read, so `unlocked_` holds the final result of the other thread's
  // unlock.
  int Stop() {
    (void)stop_.Release();
    (void)thread_.Join(Os_Infinite);
    return unlocked_;
  }

 private:
  Os_Mutex& mutex_;
  Os_Semaphore held_{0, 1};
  Os_Semaphore stop_{0, 1};
  int locked_ = 0;
  int unlocked_ = 0;
  // Declared last and so destroyed first: the semaphores its body uses are still alive while the
  // thread is being joined.
  Os_Thread thread_;
};

TEST(Os_Mutex, TimedLockHeldElsewhereTimesOutAndTheGuardedWorkDoesNotRun) {
  Os_Mutex mutex;
  Holder holder(mutex);
  holder.Start();

  int work_done = 0;
  {
    Os_Lock_Guard guard(mutex, 20);
    EXPECT_FALSE(guard.owns());
    EXPECT_EQ(guard.result(), 0);
    // The guard converts to false after a time-out; this is the pattern callers use to keep
    // guarded work from running without the lock.
    if (guard) ++work_done;
  }
  EXPECT_EQ(work_done, 0);
  EXPECT_EQ(mutex.Lock(0), 0);
  EXPECT_EQ(mutex.Owned_By_Caller(), 0);
  // A thread that does not hold the mutex cannot give it back for the holder.
  EXPECT_EQ(mutex.Unlock(), 0);
  // The holder's own unlock still succeeds, so the refused unlock above did not take its hold
  // away.
  EXPECT_EQ(holder.Stop(), 1);

  Os_Lock_Guard guard(mutex, 60000);
  EXPECT_TRUE(guard.owns());
  EXPECT_EQ(guard.result(), 1);
}

TEST(Os_Mutex, OwnerTakesItAgainAndEachHoldNeedsItsUnlock) {
  Os_Mutex mutex;
  // Holds are counted: two locks make 2, the guard makes 3 and drops back to 2 at its end, and the
  // next unlock leaves 1. The last unlock reaches 0, and one more is refused.
  ASSERT_EQ(mutex.Lock(0), 1);
  ASSERT_EQ(mutex.Lock(0), 1);
  {
    Os_Lock_Guard inner(mutex, 0);
    EXPECT_TRUE(inner.owns());
  }
  EXPECT_EQ(mutex.Unlock(), 1);
  EXPECT_EQ(mutex.Owned_By_Caller(), 1);

  // Still held once: another thread cannot take it.
  int other = -1;
  {
    Os_Thread thread;
    ASSERT_EQ(thread.Create([&] { other = mutex.Lock(10); }), 1);
    thread.Release();
    ASSERT_EQ(thread.Join(Os_Infinite), 1);
  }
  EXPECT_EQ(other, 0);

  EXPECT_EQ(mutex.Unlock(), 1);
  EXPECT_EQ(mutex.Unlock(), 0);
  EXPECT_EQ(mutex.Owned_By_Caller(), 0);
}

// Tries from other threads keep the inner lock busy; they never get the
// mutex while it is held, and the holder's own tries never fail for them.
TEST(Os_Mutex, TriesOfOthersNeitherTakeItNorFailTheOwnersTry) {
  Os_Mutex mutex;
  // Taken before the other threads exist, so every success they count is a real intrusion.
  ASSERT_EQ(mutex.Lock(Os_Infinite), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0}, running{0};
  std::vector<std::unique_ptr<Os_Thread>> others;
  for (int i = 0; i < 4; ++i) {
    others.push_back(std::make_unique<Os_Thread>());
    ASSERT_EQ(others.back()->Create([&] {
      // Counted so that the owner's loop starts only when all four threads are running and
      // competing.
      running.fetch_add(1);
      while (!stop.load()) {
        if (mutex.Lock(0) == 1) {
          taken.fetch_add(1);
          (void)mutex.Unlock();
        }
      }
    }),
              1);
    ASSERT_EQ(others.back()->Release(), 1);
  }
  while (running.load() < 4) std::this_thread::yield();
  int owner_failed = 0;
  for (int i = 0; i < 20000; ++i) {
    // A failed try must skip the unlock. Unlocking anyway would give back the hold taken at the
    // start and let the other threads in.
    if (mutex.Lock(0) != 1) {
      ++owner_failed;
      continue;
    }
    EXPECT_EQ(mutex.Unlock(), 1);
  }
  EXPECT_EQ(mutex.Owned_By_Caller(), 1);
  stop.store(true);
  // The counters are judged after the joins, when no thread can change them any more.
  for (auto& t : others) EXPECT_EQ(t->Join(Os_Infinite), 1);
  EXPECT_EQ(owner_failed, 0);
  EXPECT_EQ(taken.load(), 0);
  EXPECT_EQ(mutex.Unlock(), 1);
  EXPECT_EQ(mutex.Lock(0), 1);
  EXPECT_EQ(mutex.Unlock(), 1);
}

// A thread that ends holding a mutex leaves it abandoned: the next waiter
// gets it and is told so, once; plain Lock just takes it.
TEST(Os_Mutex, AHoldLeftByAnEndedThreadIsTakenOverAsAbandoned) {
  Os_Mutex mutex;
  // Locks on a short-lived thread that ends without unlocking. After the join that thread is gone,
  // so the mutex is left with a hold nobody can return.
  auto leave_held = [&] {
    Os_Thread thread;
    ASSERT_EQ(thread.Create([&] { (void)mutex.Lock(0); }), 1);
    thread.Release();
    ASSERT_EQ(thread.Join(Os_Infinite), 1);
  };
  leave_held();
  // Abandoned still means the caller now owns the mutex and has to unlock it like any other hold.
  EXPECT_EQ(mutex.Lock_Wait(Os_Infinite), Os_Wait_Result::Abandoned);
  EXPECT_EQ(mutex.Owned_By_Caller(), 1);
  EXPECT_EQ(mutex.Unlock(), 1);
  // The news is told once: after a takeover and an unlock, the next wait is an ordinary Taken.
  EXPECT_EQ(mutex.Lock_Wait(0), Os_Wait_Result::Taken);
  EXPECT_EQ(mutex.Unlock(), 1);
  leave_held();
  EXPECT_EQ(mutex.Lock(0), 1);
  EXPECT_EQ(mutex.Unlock(), 1);
}

// The thread's list of holds follows every lock and unlock: at its end only
// what it still holds is abandoned, a recursive hold counted once.
TEST(Os_Mutex, OnlyTheHoldsKeptAtAThreadsEndAreAbandoned) {
  // At the thread's end `a` and `b` are back at 0 holds, while `c` was locked twice and unlocked
  // once and keeps 1. Only `c` may be reported as abandoned.
  Os_Mutex a, b, c;
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] {
              (void)a.Lock(0);
              (void)b.Lock(0);
              (void)c.Lock(0);
              (void)c.Lock(0);
              (void)b.Unlock();
              (void)a.Unlock();
              (void)c.Unlock();
            }),
            1);
  thread.Release();
  ASSERT_EQ(thread.Join(Os_Infinite), 1);
  EXPECT_EQ(a.Lock_Wait(0), Os_Wait_Result::Taken);
  EXPECT_EQ(b.Lock_Wait(0), Os_Wait_Result::Taken);
  EXPECT_EQ(c.Lock_Wait(0), Os_Wait_Result::Abandoned);
  for (Os_Mutex* m : {&a, &b, &c}) EXPECT_EQ(m->Unlock(), 1);
  EXPECT_EQ(c.Lock_Wait(0), Os_Wait_Result::Taken);
  EXPECT_EQ(c.Unlock(), 1);
}

TEST(Os_Lock_Guard, NullMutexIsNeverOwned) {
  // Even without a time limit the guard has to return at once, owning nothing.
  Os_Lock_Guard guard(nullptr, Os_Infinite);
  EXPECT_FALSE(guard.owns());
}

TEST(Os_Semaphore, MaxCountTwoLetsAtMostTwoThreadsIn) {
  Os_Semaphore slots(2, 2);
  Os_Atomic_Counter inside;
  std::atomic<long> peak{0};
  std::atomic<int> entered{0};
  std::vector<Os_Thread> threads(6);
  for (auto& thread : threads) {
    ASSERT_EQ(thread.Create([&] {
      if (slots.Wait(Os_Infinite) != 1) return;
      long now = inside.Increment();
      long seen = peak.load();
      // Raises the peak without a lock. A failed exchange reloads `seen`, so the loop ends when
      // this value is stored or another thread has already recorded one at least as high.
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      ++entered;
      Os_Sleep(2);
      // Counted out before the slot is given back. In the other order a new thread could enter
      // first and `inside` would show 3 with only two slots.
      inside.Decrement();
      (void)slots.Release();
    }), 1);
  }
  // All six threads wait at their gates until now, so they compete for the slots together.
  for (auto& thread : threads) thread.Release();
  for (auto& thread : threads) ASSERT_EQ(thread.Join(Os_Infinite), 1);
  EXPECT_EQ(entered.load(), 6);
  // The lower bound is only 1, since the scheduler need not let two threads overlap.
  EXPECT_GE(peak.load(), 1);
  EXPECT_LE(peak.load(), 2);
  EXPECT_EQ(slots.Count(), 2);
}

TEST(Os_Semaphore, ReleaseBeyondTheMaximumFailsAndChangesNothing) {
  Os_Semaphore sem(1, 2);
  // 1 + 2 would exceed the maximum of 2, so the whole release is refused; the count stays 1 and is
  // not topped up to 2.
  EXPECT_EQ(sem.Release(2), 0);
  EXPECT_EQ(sem.Count(), 1);
  EXPECT_EQ(sem.Release(0), 0);
  EXPECT_EQ(sem.Release(-1), 0);
  EXPECT_EQ(sem.Release(1), 1);
  EXPECT_EQ(sem.Release(1), 0);
  EXPECT_EQ(sem.Count(), 2);
  EXPECT_EQ(sem.Wait(0), 1);
  EXPECT_EQ(sem.Wait(0), 1);
  EXPECT_EQ(sem.Wait(10), 0);
  EXPECT_EQ(sem.Release(2), 1);
  EXPECT_EQ(sem.Count(), 2);
}

TEST(Os_Semaphore, UnsoundCountsGiveASemaphoreThatAlwaysFails) {
  struct Case {
    int initial, max;
  };
  // A maximum below 1, a start above the maximum and a negative start are each refused; 0 of 1 is
  // the smallest valid pair.
  for (Case c : {Case{0, 0}, Case{3, 2}, Case{-1, 2}, Case{0, -5}}) {
    Os_Semaphore sem(c.initial, c.max);
    EXPECT_EQ(sem.Valid(), 0) << c.initial << "/" << c.max;
    EXPECT_EQ(sem.Wait(0), 0);
    EXPECT_EQ(sem.Release(1), 0);
  }
  EXPECT_EQ(Os_Semaphore(0, 1).Valid(), 1);
}

// The thread woken by a release may destroy the lock at once (an object freed
// by its next user); the releasing call must be done with it by then. A fault
// here shows under the sanitizer builds.
TEST(Os_Semaphore, WokenWaiterMayDestroyLocksAtOnce) {
  // Repeated because the harmful overlap depends on timing and a single round could miss it.
  for (int i = 0; i < 100; ++i) {
    auto* sem = new Os_Semaphore(0, 1);
    auto* mutex = new Os_Mutex;
    // Locked before the thread runs, so the thread can get the mutex only through the unlock
    // below.
    ASSERT_EQ(mutex->Lock(0), 1);
    Os_Thread thread;
    ASSERT_EQ(thread.Create([&] {
      if (sem->Wait(Os_Infinite) == 1) delete sem;
      if (mutex->Lock(Os_Infinite) == 1) {
        mutex->Unlock();
        delete mutex;
      }
    }), 1);
    thread.Release();
    // From here on `sem` may already be deleted, and the same holds for `mutex` after its unlock.
    // Neither pointer may be used again in this round.
    ASSERT_EQ(sem->Release(), 1);
    ASSERT_EQ(mutex->Unlock(), 1);
    ASSERT_EQ(thread.Join(Os_Infinite), 1);
  }
}

TEST(Os_Mutex_Open_Named, SameNameSameMutexOtherNameOther) {
  Os_Mutex* a = Os_Mutex_Open_Named("Critical_Region");
  Os_Mutex* b = Os_Mutex_Open_Named("Critical_Region");
  Os_Mutex* c = Os_Mutex_Open_Named("Iterator_Critical_Region");
  Os_Mutex* d = Os_Mutex_Open_Named("critical_region");  // names are case-sensitive
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  // Locked through `a`, seen and unlocked through `b`: both pointers lead to one state.
  ASSERT_EQ(a->Lock(0), 1);
  EXPECT_EQ(b->Owned_By_Caller(), 1);
  EXPECT_EQ(c->Owned_By_Caller(), 0);
  EXPECT_EQ(b->Unlock(), 1);
  EXPECT_EQ(Os_Mutex_Open_Named(nullptr), nullptr);
  EXPECT_EQ(Os_Mutex_Open_Named(""), nullptr);
}

TEST(Os_Mutex_Open_Named, ThreadsOpeningOneNameAtOnceGetOneMutex) {
  std::vector<Os_Mutex*> seen(8, nullptr);
  std::vector<Os_Thread> threads(seen.size());
  for (std::size_t i = 0; i < threads.size(); ++i) {
    // `i` is captured by value because the loop goes on changing it. Each thread writes only its
    // own element, so the vector needs no lock.
    ASSERT_EQ(threads[i].Create([&, i] { seen[i] = Os_Mutex_Open_Named("Critical_Region_Edit"); }), 1);
  }
  for (auto& thread : threads) thread.Release();
  for (auto& thread : threads) ASSERT_EQ(thread.Join(Os_Infinite), 1);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](Os_Mutex* m) { return m == seen[0]; }));
}

TEST(Os_Critical_Section, RecursiveForTheOwnerClosedToOthers) {
  Os_Critical_Section section;
  section.Enter();
  {
    Os_Critical_Guard again(section);
    EXPECT_EQ(section.Owned_By_Caller(), 1);
  }
  int other_try = -1, other_leave = -1;
  {
    Os_Thread thread;
    ASSERT_EQ(thread.Create([&] {
      other_try = section.Try_Enter();
      // Leaving from a thread that is not the owner must be refused and must not reduce the
      // owner's count.
      other_leave = section.Leave();
    }), 1);
    thread.Release();
    ASSERT_EQ(thread.Join(Os_Infinite), 1);
  }
  EXPECT_EQ(other_try, 0);
  EXPECT_EQ(other_leave, 0);
  EXPECT_EQ(section.Owned_By_Caller(), 1);
  EXPECT_EQ(section.Leave(), 1);
  EXPECT_EQ(section.Leave(), 0);
  EXPECT_EQ(section.Try_Enter(), 1);
  EXPECT_EQ(section.Leave(), 1);
}

TEST(Os_Atomic_Counter, AnswersNewValuesAndLosesNoUpdate) {
  Os_Atomic_Counter counter(5);
  EXPECT_EQ(counter.Increment(), 6);
  EXPECT_EQ(counter.Decrement(), 5);
  // Exchange answers the old value, unlike the two calls above, and leaves 0. The final total is
  // therefore exactly 4 * 10000 = 40000.
  EXPECT_EQ(counter.Exchange(0), 5);

  std::vector<Os_Thread> threads(4);
  for (auto& thread : threads) {
    ASSERT_EQ(thread.Create([&] {
      for (int i = 0; i < 10000; ++i) counter.Increment();
    }), 1);
  }
  for (auto& thread : threads) thread.Release();
  for (auto& thread : threads) ASSERT_EQ(thread.Join(Os_Infinite), 1);
  EXPECT_EQ(counter.Value(), 40000);
}

}  // namespace
