// The GPU lock: recursive per thread, counted, and only its owner leaves it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gpu/access/access_hold.h"
#include "gpu/access/access_lock.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"

namespace {

struct Trace_On {
  int8_t saved = Flag_Trace;
  Trace_On() { Flag_Trace = 1; }
  ~Trace_On() { Flag_Trace = saved; }
};

TEST(AccessLock, NestsAndCountsForItsOwner) {
  Access_Cuda_Create();
  EXPECT_EQ(Access_Cuda_Count(), 0);
  Access_Cuda_Data_Init("Step");
  Access_Cuda_Loop_Init("Step (work)");
  Access_Cuda_Data_Init("Inner");
  EXPECT_EQ(Access_Cuda_Count(), 3);
  EXPECT_EQ(Access_Cuda_Owned(), 1);
  Access_Cuda_Data_End("Inner");
  Access_Cuda_Loop_End("Step (work)");
  EXPECT_EQ(Access_Cuda_Count(), 1);
  Access_Cuda_Data_End("Step");
  EXPECT_EQ(Access_Cuda_Count(), 0);
  EXPECT_EQ(Access_Cuda_Owned(), 0);
}

TEST(AccessLock, AnotherThreadWaitsUntilTheOutermostEnd) {
  std::atomic<int> entered{0};
  Access_Cuda_Data_Init("Outer");
  Access_Cuda_Data_Init("Inner");
  std::thread other([&] {
    Access_Cuda_Data_Init("Other");
    entered = 1;
    EXPECT_EQ(Access_Cuda_Count(), 1);
    Access_Cuda_Data_End("Other");
  });
  Access_Cuda_Loop_End("Inner");  // one level only: still held
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(entered.load(), 0);
  Access_Cuda_Data_End("Outer");
  other.join();
  EXPECT_EQ(entered.load(), 1);
  EXPECT_EQ(Access_Cuda_Count(), 0);
}

// The waiting count, which decides whether a time slice's pause sleeps:
// the owner's own nested entries are not waits, a thread blocked on the
// lock is one until it has the lock.
TEST(AccessLock, WaitingCountsTheThreadsBlockedOnTheLock) {
  std::atomic<int> entered{0};
  std::thread other;
  {
    Access_Cuda_Hold owner("Owner");
    Access_Cuda_Hold again("Owner again");
    EXPECT_EQ(Access_Cuda_Waiting(), 0);
    other = std::thread([&] {
      Access_Cuda_Hold hold("Other");
      entered = 1;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Access_Cuda_Waiting() == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    EXPECT_EQ(Access_Cuda_Waiting(), 1);
    EXPECT_EQ(entered.load(), 0);
  }
  other.join();
  EXPECT_EQ(entered.load(), 1);
  EXPECT_EQ(Access_Cuda_Waiting(), 0);
}

// The bounded hold of the fatal path: it gives up on a lock another thread
// keeps (nothing held, nothing to leave), nests for its owner, and takes a
// free lock at once.
TEST(AccessLock, ABoundedHoldGivesUpOnAnotherThreadsLockOnly) {
  std::atomic<bool> holding{false}, done{false};
  std::thread keeper([&] {
    Access_Cuda_Hold hold("Keeper");
    holding = true;
    while (!done) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  {
    Access_Cuda_Hold bounded("Bounded", 20);
    EXPECT_FALSE(bounded.Held());
    EXPECT_EQ(Access_Cuda_Owned(), 0);
    EXPECT_EQ(Access_Cuda_Waiting(), 0);
  }
  done = true;
  keeper.join();
  Access_Cuda_Hold outer("Outer");
  {
    Access_Cuda_Hold bounded("Bounded", 0);
    EXPECT_TRUE(bounded.Held());
    EXPECT_EQ(Access_Cuda_Count(), 2);
  }
  EXPECT_EQ(Access_Cuda_Count(), 1);
}

TEST(AccessLock, EndWithoutStartIsReportedAndChangesNothing) {
  Trace_On trace;
  testkit::Capture_Sink sink;
  Access_Cuda_Data_End(nullptr);
  Access_Cuda_Loop_End("Cuda_Edit_Sculpt (pre)");
  EXPECT_TRUE(sink.contains(11, "ERROR: called Access_Cuda_Data_End(---) while not in a critical section!"));
  EXPECT_TRUE(sink.contains(
      11, "ERROR: called Access_Cuda_Loop_End(Cuda_Edit_Sculpt (pre)) while not in a critical section!"));
  EXPECT_EQ(Access_Cuda_Count(), 0);
  // The next pair works normally.
  Access_Cuda_Data_Init("Next");
  EXPECT_EQ(Access_Cuda_Count(), 1);
  Access_Cuda_Data_End("Next");
  EXPECT_EQ(Access_Cuda_Count(), 0);
}

TEST(AccessLock, NonOwnerEndIsRefused) {
  Trace_On trace;
  testkit::Capture_Sink sink;
  Access_Cuda_Data_Init("Owner");
  std::thread intruder([] { Access_Cuda_Data_End("Intruder"); });
  intruder.join();
  EXPECT_TRUE(sink.contains(11, "ERROR: called Access_Cuda_Data_End(Intruder) while not in a critical section!"));
  EXPECT_EQ(Access_Cuda_Count(), 1);
  EXPECT_EQ(Access_Cuda_Owned(), 1);
  Access_Cuda_Data_End("Owner");
  EXPECT_EQ(Access_Cuda_Count(), 0);
  // The lock is really free: another thread gets it at once.
  std::thread next([] {
    Access_Cuda_Data_Init("Next");
    Access_Cuda_Data_End("Next");
  });
  next.join();
}

TEST(AccessLock, DelayBytesStartAsLoaded) {
  EXPECT_EQ(Delay_Loop.load(), 0);
  EXPECT_EQ(Delay_Min.load(), 6);
  EXPECT_EQ(Delay_Max.load(), 28);
}

}  // namespace
