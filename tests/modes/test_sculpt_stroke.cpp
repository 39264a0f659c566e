// The sculpt mode's 3D stroke end to end on the CPU device: a scripted
// press, move and release in a 3D window over a 64³ labelled volume, the
// three workers, the brush steps, the undo record and the dispatch the
// refresh thread asks for.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/gpu_volume/undo_voxel.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "core/view/vorlan_window.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "tests/modes/fake_dispatch.h"
#include "tests/modes/surface_world.h"

namespace {

using namespace std::chrono_literals;

constexpr int Sculpt_Stroke_N = 64;

using modetest::Fake_Dispatch;

class Sculpt_Stroke : public ::testing::Test, public modetest::Surface_World {
 protected:
  Sculpt_Stroke() : Surface_World(Sculpt_Stroke_N) {}
  void SetUp() override {
    modetest::Codes_Clear();
    sculpt::Workers().Dispatch_Install(Fake_Dispatch);
    ASSERT_EQ(sculpt::Workers_Start(), 3);
  }
  void TearDown() override {
    sculpt::Workers_Stop();
    sculpt::Workers().Dispatch_Install(nullptr);
    (void)Undo_Reset();
  }

  std::vector<std::uint8_t> Labels() const { return gputest::Gpu_World::Device_Read(w.car_tag, std::size_t(Sculpt_Stroke_N) * Sculpt_Stroke_N * Sculpt_Stroke_N); }
  void Idle() { ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s)); }
};

TEST_F(Sculpt_Stroke, FillStrokeMarksTheBrushSphereRecordsOneUndoAndRefreshesTheLabels) {
  ASSERT_EQ(sculpt::Click_3D(&window, 0x12), 1);  // left press
  Idle();
  mouse.x = 33.0f;  // the pixel whose middle is at 33.5
  ASSERT_EQ(sculpt::Motion_3D(&window, 0x11), 1);  // left drag
  Idle();
  Edit_Hit hit;
  ASSERT_TRUE(sculpt::Cursor(&hit));
  ASSERT_EQ(sculpt::Click_3D(&window, 0), 1);  // release
  Idle();

  // The brush sphere first touches the surface voxel under the mouse (its
  // centre at z = 32.5), then moves on along the ray by pressure × radius.
  EXPECT_NEAR(hit.x, 33.5f, 1e-3f);
  EXPECT_NEAR(hit.y, 30.5f, 1e-3f);
  EXPECT_NEAR(hit.z, surface + 0.5f - radius + pressure * radius, 1e-3f);

  // Bit 0x04 exactly on the GPU voxels whose centres lie in the last brush
  // sphere or the first (the drag moved one voxel along x).
  const std::vector<std::uint8_t> tags = Labels();
  int filled = 0;
  for (int z = 0; z < Sculpt_Stroke_N; ++z)
    for (int y = 0; y < Sculpt_Stroke_N; ++y)
      for (int x = 0; x < Sculpt_Stroke_N; ++x) {
        const std::uint8_t t = tags[(std::size_t(z) * Sculpt_Stroke_N + y) * Sculpt_Stroke_N + x];
        auto in = [&](float cx) {
          const float dx = x + 0.5f - cx, dy = y + 0.5f - hit.y, dz = z + 0.5f - hit.z;
          return dx * dx + dy * dy + dz * dz <= radius * radius;
        };
        const bool last = in(hit.x);
        if (last) {
          EXPECT_EQ(t & 0x84, 0x84) << x << "," << y << "," << z;
        }
        if (!last && !in(hit.x - 1.0f)) {
          EXPECT_EQ(t & 0x04, 0) << x << "," << y << "," << z;
          EXPECT_EQ(t & 0x80, 0) << x << "," << y << "," << z;
        }
        EXPECT_EQ(t & 0x01, z >= surface ? 0x01 : 0x00);
        filled += (t & 0x04) != 0;
      }
  EXPECT_GT(filled, 400);  // 4/3·π·5³ ≈ 524 voxels, a little more for the drag

  // One undo command of kind 3 for the whole stroke.
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  const std::string text = Undo_String_Command(0);
  EXPECT_EQ(text.rfind("Edit 3D Mask+: \x01(", 0), 0u) << text;

  // The refresh thread asked the pipeline for the labels' partial rebuild.
  const std::vector<std::uint32_t> codes = modetest::Codes();
  ASSERT_FALSE(codes.empty());
  for (std::uint32_t c : codes) EXPECT_EQ(c, 0xA0000140u);
  // The edited region was handed to the pipeline and the pending bit taken back.
  EXPECT_EQ(w.flag & 0x10000u, 0u);
  EXPECT_EQ(w.flag & 0x2u, 0x2u);  // labels unsaved (the undo snapshot took the host copy due)
  EXPECT_LE(refresh.x_min, hit.x - radius);
  EXPECT_GE(refresh.x_max, hit.x + radius - 1.0f);
}

TEST_F(Sculpt_Stroke, PressOnEmptySpaceIsDeclinedAndStartsNothing) {
  Look_From(-3.0);  // rays that pass beside the volume
  EXPECT_EQ(sculpt::Click_3D(&window, 0x12), 0);
  Idle();
  EXPECT_EQ(sculpt::Click_3D(&window, 0), 0);  // no stroke to end
  EXPECT_EQ(Undo_Undo_Enable(), 0);
  const std::vector<std::uint32_t> codes = modetest::Codes();
  EXPECT_TRUE(codes.empty());
}

TEST_F(Sculpt_Stroke, RightButtonStrokeClearsTheFillMarkInTheSphere) {
  ASSERT_EQ(sculpt::Click_3D(&window, 0x12), 1);
  Idle();
  ASSERT_EQ(sculpt::Click_3D(&window, 0), 1);
  Idle();
  ASSERT_EQ(sculpt::Click_3D(&window, 0x42), 1);  // right press at the same place
  Idle();
  Edit_Hit hit;
  ASSERT_TRUE(sculpt::Cursor(&hit));
  ASSERT_EQ(sculpt::Click_3D(&window, 0), 1);
  Idle();
  // The fill raised the surface; the single ray of the right button found
  // it, and the sphere there has lost its fill marks.
  const std::vector<std::uint8_t> tags = Labels();
  int inside = 0;
  for (int z = 0; z < Sculpt_Stroke_N; ++z)
    for (int y = 0; y < Sculpt_Stroke_N; ++y)
      for (int x = 0; x < Sculpt_Stroke_N; ++x) {
        const float dx = x + 0.5f - hit.x, dy = y + 0.5f - hit.y, dz = z + 0.5f - hit.z;
        if (dx * dx + dy * dy + dz * dz > radius * radius) continue;
        ++inside;
        EXPECT_EQ(tags[(std::size_t(z) * Sculpt_Stroke_N + y) * Sculpt_Stroke_N + x] & 0x04, 0);
      }
  EXPECT_GT(inside, 400);
}

// A stroke whose press, drag and release the GUI thread handles before a
// worker runs (a loaded machine, or a pipeline run holding them back) still
// edits, and its undo command holds the edit.
TEST_F(Sculpt_Stroke, AQuickStrokeEditsBeforeItsUndoRecordCloses) {
  (void)Shared_Set_Bits(&w.flag, CUDA_FLAG_DISPATCH);  // the workers wait
  ASSERT_EQ(sculpt::Click_3D(&window, 0x12), 1);
  mouse.x = 33.0f;
  ASSERT_EQ(sculpt::Motion_3D(&window, 0x11), 1);
  ASSERT_EQ(sculpt::Click_3D(&window, 0), 1);
  const std::string text = Undo_Undo_Enable() == 1 ? Undo_String_Command(0) : std::string();
  std::vector<std::uint8_t> tags = Labels();
  int filled = 0;
  for (std::uint8_t t : tags) filled += (t & 0x04) != 0;
  EXPECT_GT(filled, 400) << "the stroke was lost";
  EXPECT_EQ(text.rfind("Edit 3D Mask+: \x01(", 0), 0u) << text;
  EXPECT_EQ(w.flag & 0x2u, 0x2u);  // labels unsaved, as a save asks
  (void)Shared_Clear_Bits(&w.flag, CUDA_FLAG_DISPATCH);
  Idle();
  // Once the workers ran, nothing more was edited: the stroke has ended.
  tags = Labels();
  int after = 0;
  for (std::uint8_t t : tags) after += (t & 0x04) != 0;
  EXPECT_EQ(after, filled);
}

TEST_F(Sculpt_Stroke, CloseDuringAStrokeJoinsTheWorkers) {
  ASSERT_EQ(sculpt::Click_3D(&window, 0x12), 1);
  sculpt::Workers_Stop();
  EXPECT_FALSE(sculpt::Workers().Running());
  EXPECT_EQ(sculpt::Workers().Requests(), 0u);
  EXPECT_EQ(sculpt::Click_3D(&window, 0), 1);  // the stroke still ends
}

}  // namespace
