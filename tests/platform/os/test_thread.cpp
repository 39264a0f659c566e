// Threads: the start gate, timed joins, ids, the joining owner and the
// priority a thread gives itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/os/os_sync.h"
#include "platform/os/os_thread.h"
#include "tests/testkit/priority.h"

namespace {

// Drives a thread owner through its life: Create starts a thread that waits at a gate, Release
// lets its body run, and Join waits for the end and clears the id. The tests also cover refused
// calls, moved owners, destruction without a join, and ids and priorities as a thread sees them
// itself. Variables used by a body are mostly declared before the owner, whose destructor releases
// and joins, so they outlive the thread.
TEST(Os_Thread, BodyWaitsAtTheGateUntilReleased) {
  std::atomic<bool> ran{false};
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] { ran = true; }), 1);
  EXPECT_NE(thread.Id(), 0u);
  Os_Sleep(50);
  EXPECT_FALSE(ran);
  EXPECT_EQ(thread.Release(), 1);
  EXPECT_EQ(thread.Join(Os_Infinite), 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(thread.Id(), 0u);
}

TEST(Os_Thread, TimedJoinTimesOutWhileBlockedThenJoins) {
  Os_Semaphore unblock(0, 1);
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] { (void)unblock.Wait(Os_Infinite); }), 1);
  thread.Release();
  EXPECT_EQ(thread.Join(20), 0);
  EXPECT_NE(thread.Id(), 0u);  // still owned after the time-out
  // Only now can the body finish; the join that timed out left the thread usable for a second one.
  ASSERT_EQ(unblock.Release(), 1);
  EXPECT_EQ(thread.Join(60000), 1);
}

TEST(Os_Thread, JoinOfAThreadHeldAtItsGateTimesOut) {
  std::atomic<bool> ran{false};
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] { ran = true; }), 1);
  // Join does not open the gate, so the body cannot have run. The owner's destructor releases it
  // afterwards, while `ran` still exists.
  EXPECT_EQ(thread.Join(20), 0);
  EXPECT_FALSE(ran);
}

TEST(Os_Thread, IdsFit32BitsAndDifferBetweenLiveThreads) {
  static_assert(sizeof(Os_Thread_Id) == 4 && std::is_unsigned_v<Os_Thread_Id>);
  // Keeps both threads alive while their ids are compared, since the system may give the id of an
  // ended thread to a new one.
  Os_Semaphore finish(0, 2);
  std::atomic<Os_Thread_Id> seen_a{0}, seen_b{0};
  Os_Thread a, b;
  ASSERT_EQ(a.Create([&] { seen_a = Os_Thread_Current_Id(); (void)finish.Wait(Os_Infinite); }), 1);
  ASSERT_EQ(b.Create([&] { seen_b = Os_Thread_Current_Id(); (void)finish.Wait(Os_Infinite); }), 1);
  EXPECT_NE(a.Id(), 0u);
  EXPECT_NE(b.Id(), 0u);
  EXPECT_NE(a.Id(), b.Id());
  EXPECT_NE(a.Id(), Os_Thread_Current_Id());
  a.Release();
  b.Release();
  ASSERT_EQ(finish.Release(2), 1);
  ASSERT_EQ(a.Join(Os_Infinite), 1);
  ASSERT_EQ(b.Join(Os_Infinite), 1);
  // The id known before the release is the one the thread sees itself.
  EXPECT_NE(seen_a.load(), 0u);
  EXPECT_NE(seen_b.load(), 0u);
  EXPECT_NE(seen_a.load(), seen_b.load());
}

// Each thread keeps its id once asked: a forked child must not inherit the
// parent's, or a mutex taken in the child would look owned by a stranger.
TEST(Os_Thread, ForkedChildSeesItsOwnId) {
  // Asked before the fork so that the parent's id is already kept when the child is copied.
  const Os_Thread_Id parent = Os_Thread_Current_Id();
  ASSERT_EQ(parent, static_cast<Os_Thread_Id>(gettid()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const Os_Thread_Id seen = Os_Thread_Current_Id();
    // Leaves through _exit, so the child does not run the test program's exit handlers. The exit
    // code carries the result: 0 only if the id is its own and differs from the parent's.
    _exit(seen == static_cast<Os_Thread_Id>(gettid()) && seen != parent ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Os_Thread_Current_Id(), parent);
}

TEST(Os_Thread, OwnerReleasesAndJoinsAThreadNeverReleased) {
  std::atomic<bool> ran{false};
  {
    Os_Thread thread;
    ASSERT_EQ(thread.Create([&] { ran = true; }), 1);
  }
  // Nobody released or joined explicitly, so `ran` can only be true if the destructor did both.
  EXPECT_TRUE(ran);
}

TEST(Os_Thread, OwnerDestroyedOnItsOwnThreadDoesNotWaitForItself) {
  Os_Semaphore done(0, 1);
  auto* thread = new Os_Thread;
  ASSERT_EQ(thread->Create([&] {
    // The body goes on to use `done` after this, so its captures must outlive the owner object.
    delete thread;
    (void)done.Release();
  }), 1);
  thread->Release();
  // The owner is gone and cannot be joined; the semaphore is the only sign that the body got past
  // the delete.
  EXPECT_EQ(done.Wait(60000), 1);
}

TEST(Os_Thread, ThreadJoiningItselfGetsZeroInsteadOfHanging) {
  Os_Semaphore done(0, 1);
  std::atomic<int> self_join{-1};
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] {
    self_join = thread.Join(Os_Infinite);
    (void)done.Release();
  }), 1);
  thread.Release();
  ASSERT_EQ(done.Wait(60000), 1);
  EXPECT_EQ(self_join.load(), 0);
  // The refused self-join did not use up the thread: the outside join still works.
  EXPECT_EQ(thread.Join(Os_Infinite), 1);
}

TEST(Os_Thread, MovedOwnerKeepsTheThread) {
  std::atomic<bool> ran{false};
  Os_Thread first;
  ASSERT_EQ(first.Create([&] { ran = true; }), 1);
  const Os_Thread_Id id = first.Id();
  Os_Thread second(std::move(first));
  // The moved-from owner behaves like an empty one: id 0, and its Release fails.
  EXPECT_EQ(first.Id(), 0u);
  EXPECT_EQ(second.Id(), id);
  EXPECT_EQ(first.Release(), 0);
  second.Release();
  EXPECT_EQ(second.Join(Os_Infinite), 1);
  EXPECT_TRUE(ran);
}

TEST(Os_Thread, CreateRefusesASecondThreadAndAnEmptyBody) {
  Os_Thread thread;
  EXPECT_EQ(thread.Create(nullptr), 0);
  EXPECT_FALSE(thread.Error_Text().empty());
  ASSERT_EQ(thread.Create([] {}), 1);
  // A successful Create clears the text of the earlier failure, and the refused one below sets it
  // again.
  EXPECT_TRUE(thread.Error_Text().empty());
  EXPECT_EQ(thread.Create([] {}), 0);
  EXPECT_FALSE(thread.Error_Text().empty());
}

TEST(Os_Thread, StackSizesFromTinyToLargeRun) {
  // The sizes cover the default, one far too small for a thread, one that is no multiple of a
  // page, and 8 << 20 = 8388608 bytes. Each must still give a thread that runs.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70001}, std::size_t{8} << 20}) {
    std::atomic<bool> ran{false};
    Os_Thread thread;
    ASSERT_EQ(thread.Create([&] { ran = true; }, size), 1) << size << ": " << thread.Error_Text();
    thread.Release();
    ASSERT_EQ(thread.Join(Os_Infinite), 1);
    EXPECT_TRUE(ran) << size;
  }
}

TEST(Os_Thread, JoinWithoutThreadSucceedsAndReleaseFails) {
  Os_Thread thread;
  // With nothing to wait for, a join counts as done even with a zero time-out.
  EXPECT_EQ(thread.Join(0), 1);
  EXPECT_EQ(thread.Release(), 0);
  EXPECT_EQ(thread.Id(), 0u);
}

// A worker's priority is its own: lowered on that thread and read back
// there, while the thread that started it stays normal.
TEST(Os_Thread, PriorityIsTheCallingThreadsOwn) {
  const int before = Os_Thread_Priority_Get();
  int below = 1, lowest = 1;
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] {
    // The value is read back only if the change succeeded; otherwise the variable keeps its
    // starting 1.
    if (Os_Thread_Priority_Set(Os_Priority_Below_Normal) == 1) below = Os_Thread_Priority_Get();
    if (Os_Thread_Priority_Set(Os_Priority_Lowest) == 1) lowest = Os_Thread_Priority_Get();
  }), 1);
  ASSERT_EQ(thread.Release(), 1);
  ASSERT_EQ(thread.Join(Os_Infinite), 1);
  EXPECT_EQ(below, testkit::Priority_Reachable(Os_Priority_Below_Normal));
  EXPECT_EQ(lowest, testkit::Priority_Reachable(Os_Priority_Lowest));
  EXPECT_EQ(Os_Thread_Priority_Get(), before);
}

}  // namespace
