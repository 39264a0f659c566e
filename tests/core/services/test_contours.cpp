/*
 * Checks contour tracing at two levels. The first tests describe a small label plane as digits,
 * hand it to Contour_Trace through a callback and look at the points, loops and status that come
 * back. The later ones work on cached frames, where results stay in the frame's USER_CONTOURS
 * buffer and a repeated call with equal parameters rebuilds just the labels marked dirty.
 * Fct_Contour_Compute queues the same work for several frames, so its test calls
 * Fct_Dispatch_Cleanup before reading any result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/model/dispatcher.h"
#include "core/services/contours.h"
#include "core/services/script_engine.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "typed_vars.h"

namespace {

// A label plane written as rows of digits, top row first as read.
struct Plane {
  std::vector<std::string> rows;
  // The tracer passes the context back unchanged, which lets a plain function pointer reach the
  // plane. A position off the plane gives -1, a value no digit can produce.
  static int Label(void* context, int x, int y) {
    const auto* p = static_cast<const Plane*>(context);
    if (y < 0 || x < 0 || y >= int(p->rows.size()) || x >= int(p->rows[0].size())) return -1;
    return p->rows[std::size_t(y)][std::size_t(x)] - '0';
  }
};

std::vector<Contour_Label> Trace(const Plane& plane, unsigned flags, int sx = 1, int sy = 1,
                                 Contour_Status expected = Contour_Status::Done) {
  Contour_Input in;
  in.width = int(plane.rows[0].size());
  in.height = int(plane.rows.size());
  in.step_x = sx;
  in.step_y = sy;
  in.flags = flags;
  // Digits give labels 0 to 9, so ten entries let the tests index the result by any of them.
  in.label_nb = 10;
  in.label = Plane::Label;
  // The context is a pointer to non-const, but Label only reads through it.
  in.context = const_cast<Plane*>(&plane);
  std::vector<Contour_Label> out;
  EXPECT_EQ(Contour_Trace(in, out), expected);
  return out;
}

TEST(ContourTrace, SquarePixelAndLine) {
  struct Case {
    const char* why;
    Plane plane;
    std::size_t points, loops;
  } cases[] = {
      {"2x2 square: four corners, one loop", {{"0000", "0550", "0550", "0000"}}, 4, 1},
      {"single pixel: a point, no loop", {{"000", "050", "000"}}, 1, 0},
      {"one-pixel line: opposite segments cancel", {{"00000", "05550", "00000"}}, 3, 0},
      {"3x3 block: the eight border pixels loop", {{"00000", "05550", "05550", "05550", "00000"}}, 8, 1},
  };
  for (const Case& c : cases) {
    const auto out = Trace(c.plane, CONTOUR_EXACT);
    EXPECT_EQ(out[5].points.size(), c.points) << c.why;
    EXPECT_EQ(out[5].loops.size(), c.loops) << c.why;
    // Label 0 surrounds the shapes and still gets no contour: it is treated as background.
    EXPECT_TRUE(out[0].points.empty() && out[0].loops.empty()) << c.why;
    // A loop does not repeat its first point at the end, so its length equals the number of
    // points.
    for (const auto& loop : out[5].loops) EXPECT_EQ(loop.size(), c.points) << c.why;
  }
}

TEST(ContourTrace, LoopRunsThroughTheSquaresCorners) {
  const auto out = Trace(Plane{{"0000", "0550", "0550", "0000"}}, CONTOUR_EXACT);
  ASSERT_EQ(out[5].loops.size(), 1u);
  std::vector<std::pair<float, float>> visited;
  // A loop holds indices into the label's points, not coordinates. The corners are sorted before
  // comparing because neither the starting point nor the direction is part of what is tested.
  for (std::uint32_t i : out[5].loops[0]) visited.emplace_back(out[5].points[i].x, out[5].points[i].y);
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, (std::vector<std::pair<float, float>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
}

TEST(ContourTrace, BorderClosesRegionsTouchingTheEdge) {
  const Plane plane{{"550", "550", "000"}};
  // Without the border the outline along the edges is missing: the loop
  // cannot be closed and the computation fails.
  (void)Trace(plane, CONTOUR_EXACT, 1, 1, Contour_Status::Open_Loop);
  // With the border, the 2 × 2 square in the corner gives the same four points and one loop as a
  // square lying free in the plane.
  const auto bordered = Trace(plane, CONTOUR_EXACT | CONTOUR_BORDER);
  EXPECT_EQ(bordered[5].loops.size(), 1u);
  EXPECT_EQ(bordered[5].points.size(), 4u);
}

TEST(ContourTrace, CoarseGridsOfAnySizeStayInsideTheirTables) {
  Plane plane;
  for (int y = 0; y < 11; ++y) {
    std::string row;
    // The sevens fill columns 3 to 9 and rows 2 to 8, clear of all edges.
    for (int x = 0; x < 13; ++x) row += (x > 2 && x < 10 && y > 1 && y < 9) ? '7' : '0';
    plane.rows.push_back(row);
  }
  // The steps include ones that do not divide the 13 × 11 plane, ones equal to its width or
  // height, and 20, which is wider than the plane. Trace expects Done for all of them.
  for (int sx : {1, 2, 3, 5, 13, 20})
    for (int sy : {1, 2, 4, 11})
      for (unsigned flags : {0u, CONTOUR_BORDER, CONTOUR_EXACT | CONTOUR_BORDER, CONTOUR_GREATER | CONTOUR_LESS}) {
        const auto out = Trace(plane, flags, sx, sy);
        for (const auto& p : out[7].points) {
          // A point may lie outside the plane, but by no more than one step.
          EXPECT_GE(p.x, float(-sx));
          EXPECT_LE(p.x, float(13 + sx));
        }
      }
}

TEST(ContourTrace, RefinementWalksNodesBackToTheBoundary) {
  Plane plane;
  for (int y = 0; y < 9; ++y) plane.rows.push_back(y >= 1 && y <= 7 ? "033333330" : "000000000");
  const auto out = Trace(plane, CONTOUR_EXACT, 2, 2);
  ASSERT_FALSE(out[3].points.empty());
  // Counted from 0, steps of 2 stop at 0, 2, 4, 6 and 8, while the block spans 1 to 7, so its
  // edges fall between nodes. A refined point must still stand on a pixel of label 3 and not in
  // the background beside it.
  for (const auto& p : out[3].points) EXPECT_EQ(Plane::Label(&plane, int(p.x), int(p.y)), 3);
}

TEST(ContourTrace, BadInputIsRefused) {
  Contour_Input in;
  std::vector<Contour_Label> out;
  EXPECT_EQ(Contour_Trace(in, out), Contour_Status::Bad_Input);
}

class Contours : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are bound to the addresses of fixture members, so a test can change an input or
    // read a lock without a lookup. The type flags have to agree with the members' own types.
    vars_.Add("$TAG_NB", Var_Short, &tag_nb_);
    vars_.Add("$COMPUTER_THREAD_NB", Var_Short | Var_Unsigned, &thread_nb_);
    vars_.Add("$COMPUTER_THREAD_ID", Var_Pointer, &thread_id_);
    vars_.Add("$COMPUTER_TIMEOUT", Var_Int | Var_Unsigned, &timeout_);
    vars_.Add("$INTERFACE_LOCK_ACTION", Var_Char | Var_Unsigned, &lock_action_);
    vars_.Add("$INTERFACE_LOCK_FOCUS", Var_Char | Var_Unsigned, &lock_focus_);
    // The frame holds two shapes: a 2 × 2 square of label 5, which gives a loop, and a two-pixel
    // line of label 3 ending in the last column, which gives points alone.
    for (int y = 1; y <= 2; ++y)
      for (int x = 1; x <= 2; ++x) world_.Label(x, y, 0) = 5;
    world_.Label(4, 3, 0) = 3;
    world_.Label(5, 3, 0) = 3;
    frame_ = world_.frames[0];
  }
  void TearDown() override {
    Fct_Dispatch_Cleanup();
    // The window is a local of the test body and already destroyed here, so the world must not
    // keep its address.
    world_.world.windows[0] = nullptr;
  }

  coretest::Frame_World world_{6, 5, 4};
  c8test::Typed_Vars vars_;
  testkit::Capture_Sink sink_;
  Vorlan_2D_Frame* frame_ = nullptr;
  std::int16_t tag_nb_ = 8;
  std::uint16_t thread_nb_ = 2;
  std::uint32_t* thread_id_ = nullptr;
  std::uint32_t timeout_ = 30;
  std::uint8_t lock_action_ = 0, lock_focus_ = 0;
};

TEST_F(Contours, CreateStoresPointsAndLoopsPerLabel) {
  ASSERT_EQ(Fct_Contour_Create(frame_, CONTOUR_EXACT, 1, 1), 1);
  Point_2D* points = nullptr;
  EXPECT_EQ(Fct_Contour_Get_Points(frame_, 5, &points), 4);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points[0].tag, SPACE_NONE);
  Vorlan_Buffer* loops = nullptr;
  ASSERT_EQ(Fct_Contour_Get_Loops(frame_, 5, &loops), 1);
  // Loop indices are stored as 4 bytes each, so the size divided by 4 is the number of corners.
  EXPECT_EQ(loops[0].Size_Get() / 4, 4u);
  EXPECT_EQ(Fct_Contour_Get_Points(frame_, 3, &points), 2);  // a two-pixel line: points, no loop
  // A marker address that is never followed: it must still be there after the calls that find no
  // loop, for a label without loops, for the background and for 200, past the label count of 8.
  Vorlan_Buffer* untouched = reinterpret_cast<Vorlan_Buffer*>(0x1);
  EXPECT_EQ(Fct_Contour_Get_Loops(frame_, 3, &untouched), 0);
  EXPECT_EQ(Fct_Contour_Get_Loops(frame_, 0, &untouched), 0);
  EXPECT_EQ(Fct_Contour_Get_Loops(frame_, 200, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<Vorlan_Buffer*>(0x1));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame_->TAG_Used[i], 0);
}

TEST_F(Contours, SameParametersRebuildOnlyDirtyLabels) {
  ASSERT_EQ(Fct_Contour_Create(frame_, CONTOUR_EXACT, 1, 1), 1);
  const std::int8_t trace = Flag_Trace;
  // The trace level is raised so that the message about skipped work reaches the sink.
  Flag_Trace = 5;
  EXPECT_EQ(Fct_Contour_Create(frame_, CONTOUR_EXACT, 1, 1), 1);
  EXPECT_TRUE(sink_.contains(15, "already done"));
  Vorlan_Buffer* contour = frame_->User_Get(USER_CONTOURS);
  ASSERT_NE(contour, nullptr);
  // Marks on the current results show which ones are made again.
  contour->Sub_Pt[5].Sub_Pt[0].Title_Set("old");
  contour->Sub_Pt[3].Sub_Pt[0].Title_Set("old");
  Vector_4 p(3.0f, 3.0f, 0.0f, 0.0f);
  // The new pixel at (3, 3) joins those at 4 and 5, so the rebuilt line must have three points
  // where it had two.
  ASSERT_EQ(frame_->TAG_Set_Fct(frame_, frame_->Image, &p, 3), 1);  // marks label 3 dirty
  sink_.clear();
  EXPECT_EQ(Fct_Contour_Create(frame_, CONTOUR_EXACT, 1, 1), 1);
  EXPECT_FALSE(sink_.contains(15, "already done"));
  EXPECT_STREQ(contour->Sub_Pt[5].Sub_Pt[0].Title_Get(), "old");  // untouched
  EXPECT_STRNE(contour->Sub_Pt[3].Sub_Pt[0].Title_Get(), "old");  // rebuilt
  Point_2D* points = nullptr;
  EXPECT_EQ(Fct_Contour_Get_Points(frame_, 3, &points), 3);
  // Other steps rebuild every label.
  EXPECT_EQ(Fct_Contour_Create(frame_, CONTOUR_EXACT, 2, 1), 1);
  EXPECT_STRNE(contour->Sub_Pt[5].Sub_Pt[0].Title_Get(), "old");
  Flag_Trace = trace;
  // Freeing drops the results but not the buffer, and the next Create has to fill that emptied
  // buffer again.
  Fct_Contour_Free(frame_);
  EXPECT_EQ(Fct_Contour_Get_Points(frame_, 5, &points), 0);
  EXPECT_EQ(frame_->User_Get(USER_CONTOURS), contour);  // the buffer stays attached
  EXPECT_EQ(Fct_Contour_Create(frame_, CONTOUR_EXACT, 1, 1), 1);
  EXPECT_EQ(Fct_Contour_Get_Points(frame_, 5, &points), 4);
}

TEST_F(Contours, ComputeNeedsAWindow) { EXPECT_EQ(Fct_Contour_Compute(CONTOUR_EXACT, 1, 1, 1), 0); }

TEST_F(Contours, ComputeQueuesEveryFrameStepOfTheSelectedGroup) {
  Vorlan_Window window;
  world_.world.windows[0] = &window;
  world_.world.window_nb = 1;
  world_.world.window_cur = &window;
  for (Vorlan_2D_Frame* f : world_.frames) f->Flag_Set_On(0x10, &window, FLAG_SELECTED);
  Script_Flag_Set(Script_Flag_Running);  // as from a script: no progress window
  // A frame step of 2 over four selected frames takes 0 and 2, so 1 and 3 must end without a
  // contour buffer.
  ASSERT_EQ(Fct_Contour_Compute(CONTOUR_EXACT, 1, 1, 2), 1);
  Fct_Dispatch_Cleanup();
  Script_Flag_Set(0);
  Point_2D* points = nullptr;
  EXPECT_EQ(Fct_Contour_Get_Points(world_.frames[0], 5, &points), 4);
  EXPECT_NE(world_.frames[2]->User_Get(USER_CONTOURS), nullptr);
  EXPECT_EQ(world_.frames[1]->User_Get(USER_CONTOURS), nullptr);
  EXPECT_EQ(world_.frames[3]->User_Get(USER_CONTOURS), nullptr);
  EXPECT_EQ(lock_action_, 0);
  EXPECT_EQ(lock_focus_, 0);
  // Done with the same parameters: nothing queued again.
  EXPECT_EQ(Fct_Contour_Compute(CONTOUR_EXACT, 1, 1, 2), 1);
  // No cleanup has run since the second call, so a focus lock taken for newly queued work could
  // still show here.
  EXPECT_EQ(lock_focus_, 0);
}

}  // namespace
