// The projection mode's 3D stroke end to end on the CPU device: scripted
// presses, moves and releases in a 3D window over a labelled half-space,
// the three workers, the projection marks, the preview, the undo record
// and the dispatch the refresh thread asks for; a close during a stroke and
// a mode mutex that cannot be had.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/gpu_volume/undo_voxel.h"
#include "core/model/undo_ring.h"
#include "core/view/vorlan_window.h"
#include "plugins/modes/mode_project/project_thread.h"
#include "tests/modes/fake_dispatch.h"
#include "tests/modes/surface_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using namespace std::chrono_literals;

constexpr int Project_Stroke_N = 32;
constexpr int Left_Press = 0x12, Left_Drag = 0x11, Right_Press = 0x42;

class Project_Stroke : public ::testing::Test, public modetest::Surface_World {
 protected:
  Project_Stroke() : Surface_World(Project_Stroke_N) {
    for (float& o : w.car_org) o = 0.0f;  // GPU voxel g spans [g, g + 1), as the work voxels do
  }
  void SetUp() override {
    modetest::Codes_Clear();
    project::Workers().Dispatch_Install(modetest::Fake_Dispatch);
    project::Size_Set(3.0f);
    ASSERT_EQ(project::Workers_Start(), 3);
  }
  void TearDown() override {
    (void)project::Workers_Stop();
    project::Workers().Dispatch_Install(nullptr);
    (void)Undo_Reset();
  }

  static std::size_t At(int x, int y, int z) { return (std::size_t(z) * Project_Stroke_N + y) * Project_Stroke_N + x; }
  std::vector<std::uint8_t> Labels() const { return gputest::Gpu_World::Device_Read(w.car_tag, std::size_t(Project_Stroke_N) * Project_Stroke_N * Project_Stroke_N); }
  std::vector<std::uint8_t> Work() const {
    const std::size_t m = std::size_t(Project_Stroke_N) + 2;
    return gputest::Gpu_World::Device_Read(w.wrk_tag, m * m * m);
  }
  void Idle() { ASSERT_TRUE(project::Workers().Wait_Idle(60s)); }
  // The marked voxels: each must lie above the surface, in a column within
  // the brush of one of the mouse pixels `xs` (y fixed; the line of sight
  // runs through a pixel's middle, as through a voxel column's).
  int Marked(const std::vector<std::uint8_t>& tags, std::initializer_list<float> xs) {
    int marked = 0;
    for (int z = 0; z < Project_Stroke_N; ++z)
      for (int y = 0; y < Project_Stroke_N; ++y)
        for (int x = 0; x < Project_Stroke_N; ++x) {
          if ((tags[At(x, y, z)] & 0x08) == 0) continue;
          ++marked;
          bool near = false;
          for (float mx : xs) near = near || std::hypot(float(x) - mx, float(y) - mouse.y) < 3.0f + 1.5f;
          EXPECT_TRUE(near && z <= surface) << x << "," << y << "," << z;
        }
    return marked;
  }
};

TEST_F(Project_Stroke, LeftStrokeMarksTheLineOfSightWithOneUndoRecord) {
  ASSERT_EQ(project::Click_3D(&window, Left_Press), 1);
  Idle();
  mouse.x += 1.0f;
  ASSERT_EQ(project::Motion_3D(&window, Left_Drag), 1);
  Idle();
  Point_3D cursor;
  EXPECT_TRUE(project::Cursor(&cursor));
  ASSERT_EQ(project::Click_3D(&window, 0), 1);  // release
  Idle();

  const std::vector<std::uint8_t> tags = Labels();
  // Under the mouse, every voxel from the entry to the surface voxel.
  for (int z = 0; z < Project_Stroke_N; ++z)
    EXPECT_EQ(tags[At(int(mouse.x), int(mouse.y), z)] & 0x08, z <= surface ? 0x08 : 0) << z;
  const int marked = Marked(tags, {mouse.x - 1.0f, mouse.x});
  EXPECT_GT(marked, 28 * (surface + 1));  // π·3² ≈ 28 columns at least
  EXPECT_EQ(w.flag & 0x2u, 0x2u);

  // One undo command of kind 3 for the whole stroke.
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  const std::string text = Undo_String_Command(0);
  EXPECT_EQ(text.rfind("Projection: \x01(", 0), 0u) << text;

  // The refresh thread asked for the labels' rebuild.
  const std::vector<std::uint32_t> codes = modetest::Codes();
  ASSERT_FALSE(codes.empty());
  for (std::uint32_t c : codes) EXPECT_EQ(c, project::Dispatch_Labels);
  EXPECT_EQ(w.flag & 0x10000u, 0u);
}

TEST_F(Project_Stroke, AQuickClickMarksUnderTheCursorAsASlowOneDoes) {
  // Released before the workers located anything: the release does it.
  ASSERT_EQ(project::Click_3D(&window, Left_Press), 1);
  ASSERT_EQ(project::Click_3D(&window, 0), 1);
  const std::vector<std::uint8_t> tags = Labels();
  for (int z = 0; z < Project_Stroke_N; ++z)
    EXPECT_EQ(tags[At(int(mouse.x), int(mouse.y), z)] & 0x08, z <= surface ? 0x08 : 0) << z;
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  Idle();
  EXPECT_EQ(Labels(), tags) << "nothing painted after the release";
}

TEST_F(Project_Stroke, RightStrokeClearsAndUndoOffRecordsNothing) {
  w.undo_nb = 0;
  ASSERT_EQ(project::Click_3D(&window, Left_Press), 1);
  Idle();
  ASSERT_EQ(project::Click_3D(&window, 0), 1);
  Idle();
  ASSERT_GT(Marked(Labels(), {mouse.x}), 0);
  ASSERT_EQ(project::Click_3D(&window, Right_Press), 1);
  Idle();
  ASSERT_EQ(project::Click_3D(&window, 0), 1);
  Idle();
  EXPECT_EQ(Marked(Labels(), {mouse.x}), 0);
  EXPECT_EQ(Undo_Undo_Enable(), 0);
}

TEST_F(Project_Stroke, PressBesideTheVolumeIsDeclined) {
  Look_From(-3.0);  // rays that pass beside the volume
  EXPECT_EQ(project::Click_3D(&window, Left_Press), 0);
  Idle();
  EXPECT_EQ(project::Click_3D(&window, 0), 0);  // no stroke to end
  EXPECT_EQ(project::Motion_3D(&window, Left_Drag), 0);  // a drag without a stroke is the tools'
  EXPECT_EQ(Undo_Undo_Enable(), 0);
  EXPECT_TRUE(modetest::Codes().empty());
}

TEST_F(Project_Stroke, PreviewFollowsTheBrushOnAndOffTheSurface) {
  preview = 1;
  const std::vector<std::uint8_t> before = Work();
  ASSERT_EQ(project::Motion_3D(&window, 0), 1);  // hovering over the surface
  Idle();
  std::vector<std::uint8_t> shown = Work();
  int marks = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    marks += (shown[i] & 0x80) != 0;
    EXPECT_EQ(shown[i] & 0x7F, before[i] & 0x7F) << i;
  }
  EXPECT_GT(marks, 20);
  EXPECT_EQ(Marked(Labels(), {}), 0) << "hovering marks nothing";
  // Closed and opened again while the preview shows: the close takes it away.
  EXPECT_TRUE(project::Workers_Stop());
  EXPECT_EQ(Work(), before);
  ASSERT_EQ(project::Workers_Start(), 3);
  ASSERT_EQ(project::Motion_3D(&window, 0), 1);
  Idle();
  EXPECT_EQ(Work(), shown);
  Look_From(-3.0);
  ASSERT_EQ(project::Motion_3D(&window, 0), 1);  // off the volume
  Idle();
  EXPECT_EQ(Work(), before);
  const std::vector<std::uint32_t> codes = modetest::Codes();
  ASSERT_FALSE(codes.empty());
  for (std::uint32_t c : codes) EXPECT_EQ(c, project::Dispatch_Colours);
}

TEST_F(Project_Stroke, CloseDuringAStrokeJoinsTheWorkersBeforeFreeingTheirBundles) {
  ASSERT_EQ(project::Click_3D(&window, Left_Press), 1);
  ASSERT_EQ(project::Motion_3D(&window, Left_Drag), 1);
  (void)project::Workers_Stop();
  EXPECT_FALSE(project::Workers().Running());
  EXPECT_EQ(project::Workers().Requests(), 0u);
  // The stroke ended with the close: its snapshot too, kept as at most one
  // undo command (none when the close came before the first paint).
  EXPECT_EQ(Undo_Voxel_Running_TAG(), 0);
  EXPECT_LE(Undo_Undo_Enable(), 1);
  Point_3D cursor;
  EXPECT_FALSE(project::Cursor(&cursor));
  EXPECT_EQ(project::Click_3D(&window, 0), 0);  // the stroke went with the close
  // Opened again, the mode strokes as before.
  ASSERT_EQ(project::Workers_Start(), 3);
  ASSERT_EQ(project::Click_3D(&window, Left_Press), 1);
  Idle();
  ASSERT_EQ(project::Click_3D(&window, 0), 1);
  Idle();
  EXPECT_GT(Marked(Labels(), {mouse.x}), 0);
}

TEST_F(Project_Stroke, AMutexThatCannotBeHadSkipsTheStep) {
  w.timeout = 1;  // 100 ms
  testkit::Capture_Sink sink;
  std::atomic<int> stage{0};
  std::thread owner([&] {
    mode_frame::Region::Hold hold(project::Mode_Region(), "Owner");
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  // The press finds the surface but cannot start the stroke: nothing runs
  // unguarded and no snapshot is left behind.
  EXPECT_EQ(project::Click_3D(&window, Left_Press), 1);
  EXPECT_EQ(project::Workers().Requests() & project::Req_Locate, 0u);
  EXPECT_TRUE(sink.contains(1, "Critical Region \"Edit\" Deadlock (Owner /vs/ Projection: Ima_Click_3D)"));
  stage = 2;
  owner.join();
  EXPECT_EQ(project::Mode_Region().Count(), 0);
  Idle();
  EXPECT_EQ(project::Click_3D(&window, 0), 0);
  EXPECT_EQ(Marked(Labels(), {}), 0);
  EXPECT_EQ(Undo_Undo_Enable(), 0);
}

}  // namespace
