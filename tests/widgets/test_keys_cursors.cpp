// Cursor shapes and the nestable wait cursor, on a headless window layer.
#include <gtest/gtest.h>

#include "platform/window/win_input.h"
#include "platform/window/win_platform.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "widgets/cursors.h"

namespace {

class Cursors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    // The cursor state is the kit's own and outlives a test: bring it back to rest.
    while (Curs_Wait_Count() > 0) Reset_Curs_Wait(nullptr);
    Reset_Curs(nullptr);
    Win_Set_Cursor(Win_Cursor::Arrow);
  }
  void TearDown() override { Win_Shutdown(); }
};

TEST_F(Cursors, WaitNestsAndOnlyTheOutermostEndRestores) {
  Set_Curs(nullptr, Win_Cursor::Hand);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Hand);
  EXPECT_EQ(Curs_Shape(), 1);
  Win_Set_Cursor(Win_Cursor::IBeam);  // what shows when the wait begins
  Set_Curs_Wait(nullptr);
  // A pending shape is undone first: the cursor it replaced comes back...
  EXPECT_EQ(Curs_Shape(), 0);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Wait);
  Set_Curs_Wait(nullptr);
  EXPECT_EQ(Curs_Wait_Count(), 2);
  Reset_Curs_Wait(nullptr);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Wait);
  EXPECT_EQ(Curs_Wait_Count(), 1);
  Reset_Curs_Wait(nullptr);
  // ...and that is the cursor from before the first wait.
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Arrow);
  EXPECT_EQ(Curs_Wait_Count(), 0);
  Reset_Curs_Wait(nullptr);  // one end too many stays at 0
  EXPECT_EQ(Curs_Wait_Count(), 0);
}

TEST_F(Cursors, ShapeCallsDuringAWaitKeepTheWaitCursor) {
  Set_Curs_Wait(nullptr);
  Set_Curs_Cross(nullptr);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Wait);
  EXPECT_EQ(Curs_Shape(), 0);
  Set_Curs_Arrow(nullptr);
  Set_Curs_Drag(nullptr);
  Set_Curs(nullptr, Win_Cursor::Hand);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Wait);
  EXPECT_EQ(Curs_Shape(), 0);
  Reset_Curs_Wait(nullptr);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Arrow);
}

TEST_F(Cursors, ShapesAndTheirReset) {
  struct Row {
    void (*set)(Win_Handle);
    Win_Cursor shown;
    int shape;
  };
  const Row rows[] = {{Set_Curs_Cross, Win_Cursor::Cross, 4},
                      {Set_Curs_Arrow, Win_Cursor::Arrow, 5},
                      {Set_Curs_Drag, Win_Cursor::Arrow, 3}};
  for (const Row& r : rows) {
    Win_Set_Cursor(Win_Cursor::IBeam);
    r.set(nullptr);
    EXPECT_EQ(Win_Get_Cursor(), r.shown);
    EXPECT_EQ(Curs_Shape(), r.shape);
    Reset_Curs(nullptr);
    EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::IBeam);
    EXPECT_EQ(Curs_Shape(), 0);
  }
}

TEST_F(Cursors, ResetCursEndsEveryWaitAtOnce) {
  Set_Curs_Wait(nullptr);
  Set_Curs_Wait(nullptr);
  Set_Curs_Wait(nullptr);
  Reset_Curs(nullptr);
  EXPECT_EQ(Curs_Wait_Count(), 0);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Arrow);
}

TEST_F(Cursors, WaitFlagCountsWithoutChangingTheCursor) {
  testkit::Capture_Sink sink;
  auto old_trace = Flag_Trace;
  Flag_Trace = 1;
  Set_Wait_Flag();
  Flag_Trace = old_trace;
  EXPECT_EQ(Curs_Wait_Count(), 1);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Arrow);
  EXPECT_TRUE(sink.contains(11, "Set_Wait_Flag Wait=0 Shape=0"));
  Set_Curs_Wait(nullptr);  // joins the counted wait
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Wait);
  EXPECT_EQ(Curs_Wait_Count(), 2);
}

}  // namespace
