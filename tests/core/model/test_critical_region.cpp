// "Critical_Region": per-thread holds, time-outs that fail instead of
// proceeding, and releases of holds a thread does not have.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <thread>

#include "core/model/critical_region.h"
#include "fake_variables.h"
#include "tests/testkit/capture_sink.h"

namespace {

class Region : public ::testing::Test {
 protected:
  void SetUp() override {
    vars_.Add("$COMPUTER_TIMEOUT", &timeout_s_);  // 0 s: one try, no waiting
    Access_Create();
  }
  void TearDown() override {
    while (Access_Depth() > 0) Access_End("teardown");
  }

  // Runs `work` on another thread while this one keeps what it holds.
  template <typename F>
  static auto On_Other_Thread(F work) {
    auto task = std::async(std::launch::async, work);
    return task.get();
  }

  std::uint32_t timeout_s_ = 0;
  coretest::Fake_Variables vars_;
};

TEST_F(Region, HoldsAreCountedPerThread) {
  ASSERT_EQ(Access_Init("outer"), 1);
  ASSERT_EQ(Access_Init("inner"), 1);
  EXPECT_EQ(Access_Depth(), 2);
  EXPECT_EQ(On_Other_Thread([] { return Access_Depth(); }), 0);
  EXPECT_EQ(Access_End("inner"), 1);
  EXPECT_EQ(Access_End("outer"), 1);
  EXPECT_EQ(Access_Depth(), 0);
  EXPECT_EQ(On_Other_Thread([] {
              const int got = Access_Init("other");
              if (got == 1) Access_End("other");
              return got;
            }),
            1);
}

// An entry again by the holder and its Leave only count: the region stays
// held until the outermost Leave, and a report names the latest entry.
TEST_F(Region, AnInnerLeaveKeepsTheRegionHeld) {
  ASSERT_EQ(Access_Init("outer"), 1);
  ASSERT_EQ(Access_Init("inner"), 1);
  testkit::Capture_Sink sink;
  EXPECT_EQ(On_Other_Thread([] { return Access_Init("other"); }), 0);
  EXPECT_TRUE(sink.contains(Level_Error, "Critical Region Deadlock (inner /vs/ other)"));
  EXPECT_EQ(Access_End("inner"), 1);
  EXPECT_EQ(Access_Depth(), 1);
  EXPECT_EQ(On_Other_Thread([] { return Access_Init("still"); }), 0);
  EXPECT_EQ(Access_End("outer"), 1);
  EXPECT_EQ(On_Other_Thread([] {
              const int got = Access_Init("free");
              if (got == 1) Access_End("free");
              return got;
            }),
            1);
}

// The fatal path leaves every hold of its thread at once (the scopes that
// took them never end): another thread enters at once, and the thread's
// next entry takes the region again instead of only counting.
TEST_F(Region, LeaveAllLeavesEveryHoldOfTheThreadAtOnce) {
  ASSERT_EQ(Access_Init("outer"), 1);
  ASSERT_EQ(Access_Init("inner"), 1);
  EXPECT_EQ(Access_Region().Leave_All(), 2);
  EXPECT_EQ(Access_Depth(), 0);
  EXPECT_EQ(Access_Region().Leave_All(), 0);
  EXPECT_EQ(On_Other_Thread([] {
              const int got = Access_Init("other");
              if (got == 1) Access_End("other");
              return got;
            }),
            1);
  ASSERT_EQ(Access_Init("again"), 1);
  testkit::Capture_Sink sink;
  EXPECT_EQ(On_Other_Thread([] { return Access_Init("kept out"); }), 0);
  EXPECT_EQ(Access_End("again"), 1);
}

TEST_F(Region, TimeOutReportsBothNamesAndFails) {
  ASSERT_EQ(Access_Init("Database_2D_File_Add"), 1);
  testkit::Capture_Sink sink;
  const int got = On_Other_Thread([] {
    const int r = Access_Init("Fct_Update");
    return r * 10 + Access_Depth();
  });
  EXPECT_EQ(got, 0);  // not entered, nothing held
  EXPECT_TRUE(sink.contains(Level_Error, "Critical Region Deadlock (Database_2D_File_Add /vs/ Fct_Update)"));
  EXPECT_EQ(Access_End("Database_2D_File_Add"), 1);
}

TEST_F(Region, ReleaseWithoutHoldReleasesNothing) {
  ASSERT_EQ(Access_Init("owner"), 1);
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 1;
  testkit::Capture_Sink sink;
  // Another thread's stray release must not take the owner's hold away.
  EXPECT_EQ(On_Other_Thread([] { return Access_End("stray"); }), 0);
  Flag_Trace = trace;
  EXPECT_TRUE(sink.contains(Level_Trace, "ERROR: called Access_End(stray) while not in a critical section!"));
  EXPECT_EQ(Access_Depth(), 1);
  EXPECT_EQ(On_Other_Thread([] { return Access_Init("late"); }), 0);
  EXPECT_EQ(Access_End("owner"), 1);
  EXPECT_EQ(Access_End(nullptr), 0);
}

TEST_F(Region, GuardHoldsForItsScopeOnly) {
  {
    Access_Guard guard("scope");
    ASSERT_TRUE(guard.owns());
    EXPECT_EQ(Access_Depth(), 1);
  }
  EXPECT_EQ(Access_Depth(), 0);
}

TEST_F(Region, EntryAfterCleanupFailsButHeldEntriesStillRelease) {
  ASSERT_EQ(Access_Init("before"), 1);
  Access_Cleanup();
  testkit::Capture_Sink sink;
  EXPECT_EQ(Access_Init("after"), 0);
  EXPECT_TRUE(sink.contains(Level_Error, "Critical Region Failed (before/vs/after)"));
  EXPECT_EQ(Access_End("before"), 1);
  Access_Create();
  EXPECT_EQ(On_Other_Thread([] {
              const int got = Access_Init("again");
              if (got == 1) Access_End("again");
              return got;
            }),
            1);
}

}  // namespace
