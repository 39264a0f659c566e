// Ending signals: taken by the watcher thread, never by the default action,
// and the signal mask as it was once the watcher is gone.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/os/os_signals.h"
#include "platform/os/os_thread.h"

namespace {

std::atomic<int> Last{0};
std::atomic<int> Count{0};
std::atomic<Os_Thread_Id> Caller{0};

void Note(int number) {
  Last = number;
  Caller = Os_Thread_Current_Id();
  ++Count;
}

bool Blocked(int number) {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, number) == 1;
}

// Waits (bounded, generously) for `n` signals to be told.
bool Told(int n) {
  for (int i = 0; i < 3000 && Count.load() < n; ++i) Os_Sleep(10);
  return Count.load() >= n;
}

TEST(Os_Quit_Signals, SigintAndSigtermReachTheHandlerOnTheWatcherThread) {
  ASSERT_FALSE(Blocked(SIGTERM));
  Count = 0;
  {
    Os_Quit_Signals signals;
    ASSERT_EQ(signals.Start(Note), 1);
    EXPECT_EQ(signals.Start(Note), 0);  // once
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_TRUE(Blocked(SIGTERM));
    // The mask a child program should start with is the one from before.
    const sigset_t before = Os_Quit_Signals_Mask_Before();
    EXPECT_EQ(sigismember(&before, SIGTERM), 0);
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    ASSERT_TRUE(Told(1));
    EXPECT_EQ(Last.load(), SIGTERM);
    EXPECT_NE(Caller.load(), Os_Thread_Current_Id());
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    ASSERT_TRUE(Told(2));
    EXPECT_EQ(Last.load(), SIGINT);
  }
  // Gone: the signals are as they were (this process would now end on one).
  EXPECT_FALSE(Blocked(SIGINT));
  EXPECT_FALSE(Blocked(SIGTERM));
}

TEST(Os_Quit_Signals, NoHandlerIsRefused) {
  Os_Quit_Signals signals;
  EXPECT_EQ(signals.Start(nullptr), 0);
  EXPECT_FALSE(Blocked(SIGTERM));
}

}  // namespace
