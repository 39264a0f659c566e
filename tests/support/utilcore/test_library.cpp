/*
 * Checks the library's process-wide state: the hooks, the version query, the cleanup call and the
 * shared access lock. The tests work on real globals, so the first one holds only while nothing
 * earlier in the process has left a hook set. Where a test changes such state, it puts it back
 * itself or checks that cleanup did.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/access_lock.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "support/utilcore/util_version.h"
#include "tests/testkit/capture_sink.h"

TEST(Library, HooksStartEmptyAndThreadsPerBlockIs64) {
  EXPECT_EQ(Util_Progress_Start, nullptr);
  EXPECT_EQ(Util_Progress_Inc, nullptr);
  EXPECT_EQ(Util_Progress_PingPong, nullptr);
  EXPECT_EQ(Util_Cuda_Crash, nullptr);
  EXPECT_EQ(Cuda_Thread_Block, 64);
}

TEST(Library, VersionMatchesOnlyExactly) {
  EXPECT_NE(Get_Version_Util("21.7"), nullptr);
  // "21.70" is the same number as "21.7" but is refused, so the version is compared as text.
  EXPECT_EQ(Get_Version_Util("21.70"), nullptr);
  EXPECT_EQ(Get_Version_Util("21.6"), nullptr);
  EXPECT_EQ(Get_Version_Util(""), nullptr);
  int8_t saved = Flag_Trace;
  Flag_Trace = 1;
  testkit::Capture_Sink sink;
  const char* banner = Get_Version_Util(nullptr);
  // Put back before the assertion below, because a failed ASSERT returns at once and would leave
  // tracing on for later tests.
  Flag_Trace = saved;
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(sink.contains(Level_Trace, banner));
  EXPECT_NE(std::string(banner).find("21.7"), std::string::npos);
}

TEST(Library, CleanupReleasesFoldersAndHooks) {
  ASSERT_EQ(Inst_Path_Set("/opt/vorlan/"), 1);
  ASSERT_EQ(Application_Path_Set("/home/u/.config/Kestrovane/"), 1);
  Util_Progress_Inc = [](int) {};
  Util_Cuda_Crash = [] {};
  // Remembered because cleanup must clear paths and progress hooks yet leave the error sink as it
  // was.
  Error_Sink sink = User_Error_Fct;
  Util_Lib_Cleanup();
  EXPECT_EQ(Inst_Path, nullptr);
  EXPECT_EQ(Application_Path, nullptr);
  EXPECT_EQ(Util_Progress_Inc, nullptr);
  EXPECT_EQ(Util_Cuda_Crash, nullptr);
  EXPECT_EQ(User_Error_Fct, sink);
}

TEST(Library, AccessLockIsRecursiveAndExcludesOtherThreads) {
  Mutex_Access_Start();
  Mutex_Access_Start();  // a holder may take it again
  Mutex_Access_Stop();
  Mutex_Access_Stop();
  Mutex_Access_Stop();  // one too many does nothing

  // Four threads add 10000 each, so one lost update gives less than 40000. This also shows that
  // the surplus stop above left the lock working.
  long counter = 0;  // plain on purpose: only the lock keeps it whole
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&counter] {
      for (int i = 0; i < 10000; ++i) {
        Mutex_Access_Start();
        ++counter;
        Mutex_Access_Stop();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}
