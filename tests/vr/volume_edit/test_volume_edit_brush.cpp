// The volume brush's GPU step on the CPU device: what it returns, which
// voxels of both volumes it changes and how it counts them, its preview
// in the voxel list's colours, and the box's cut at the work volume's
// border and the full volume's faces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gpu/access/cuda_fatal.h"
#include "platform/device/device_config.h"
#include "tests/vr/volume_edit/volume_edit_world.h"

namespace {

using voledit::Edit_World;
using voledit::On_Voxel;

// The two cases reach the null result by different ways: one has a brush that covers voxels but a
// list of no entries, the other a full list but no voxel under the brush. Each block builds its
// own world, so neither sees the other's state.
TEST(Volume_Edit_Brush, AnEmptyVoxelListOrABrushOutsideGivesNothing) {
  {
    SCOPED_TRACE("an empty voxel list: no GPU work");
    Edit_World world(16, 0x00);
    world.voxel_nb = 0;
    const Matrix_4x4 brush = On_Voxel(2.0f, 8, 8, 8);
    EXPECT_EQ(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
    EXPECT_EQ(world.step.Car_Tags()[world.step.Car(8, 8, 8)], 0x00);
    // Work voxel (9, 9, 9) is GPU voxel (8, 8, 8): the work volume has a border layer one voxel
    // thick, so at sampling 1 its indices run one ahead.
    EXPECT_EQ(world.step.Wrk_Tags()[world.step.Wrk(9, 9, 9)], 0x00) << "not even the mark";
  }
  {
    SCOPED_TRACE("a brush wholly outside");
    Edit_World world(16, 0x00);
    // The volume spans 0 to 15 along x, so a radius of 2 round voxel 40 cannot reach it. The same
    // matrix is tried as tool 1, the sphere, and tool 3, the cylinder.
    const Matrix_4x4 brush = On_Voxel(2.0f, 40, 8, 8);
    EXPECT_EQ(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
    EXPECT_EQ(Cuda_Volume_Edit(&brush, 3, VOLUME_EDIT_PAINT), nullptr);
    EXPECT_EQ(world.step.Car_Tags(), std::vector<std::uint8_t>(world.step.Car_Nb(), 0x00));
  }
}

// The calls build on each other and their order matters: the brush enters, stays, leaves, and then
// meets a list under rebuild. Each step is judged against the colours the previous one left.
TEST(Volume_Edit_Brush, APreviewShowsTheBrushAndLeavingTheVolumeRestoresTheNormalColours) {
  Edit_World world(16, 0x00);
  // Entry flags: 2 and above are not recoloured.
  std::vector<std::uint8_t> flags(world.voxel_nb, 0);
  // This voxel is one step from the brush centre, as far as (7, 8, 8), which is recoloured. Its
  // flag alone must make the difference.
  flags[world.Entry(8, 8, 9)] = 2;
  std::vector<std::uint32_t> ids;
  for (int z = 1; z <= 16; ++z)
    for (int y = 1; y <= 16; ++y)
      for (int x = 1; x <= 16; ++x) ids.push_back(std::uint32_t(world.step.Wrk(x, y, z)));
  world.List(ids, flags, voledit::Opacity | 0x123456);
  // Cleared here and before the repeat, so that bit 0x400 can only come from the call that
  // follows.
  world.step.w.flag = 0;

  const Matrix_4x4 inside = On_Voxel(1.0f, 8, 8, 8);
  EXPECT_EQ(Cuda_Volume_Edit(&inside, 1, VOLUME_EDIT_PREVIEW), nullptr) << "a preview returns nothing";
  // The count is 1 although at least two entries take the preview colour, so it is no count of
  // recoloured voxels. It matches the single entry flagged 2 under the brush, and falls to 0 once
  // the brush has left.
  EXPECT_EQ(Cuda_Volume_Flag_Count(), 1u);
  std::vector<std::uint32_t> c = world.Colours();
  EXPECT_EQ(c[world.Entry(8, 8, 8)], voledit::Opacity | voledit::Preview_Colour);
  EXPECT_EQ(c[world.Entry(7, 8, 8)], voledit::Opacity | voledit::Preview_Colour);
  EXPECT_EQ(c[world.Entry(8, 8, 9)], voledit::Opacity | 0x123456) << "flag 2 keeps its colour";
  EXPECT_EQ(c[world.Entry(2, 2, 2)], voledit::Opacity | voledit::Label_Colour) << "outside: the label's colour";
  EXPECT_EQ(world.step.w.flag & 0x400u, 0x400u) << "the colour buffer is refreshed";
  EXPECT_EQ(world.step.Car_Tags()[world.step.Car(8, 8, 8)], 0x00) << "a preview edits nothing";

  // Still there: nothing changed, the live colours are left alone.
  world.step.w.flag = 0;
  EXPECT_EQ(Cuda_Volume_Edit(&inside, 1, VOLUME_EDIT_PREVIEW), nullptr);
  EXPECT_EQ(world.step.w.flag & 0x400u, 0u);

  // A brush that touches nothing must still do work here, since the colours of the last preview
  // have to be taken back.
  const Matrix_4x4 outside = On_Voxel(1.0f, 60, 8, 8);
  EXPECT_EQ(Cuda_Volume_Edit(&outside, 1, VOLUME_EDIT_PREVIEW), nullptr);
  c = world.Colours();
  EXPECT_EQ(c[world.Entry(8, 8, 8)], voledit::Opacity | voledit::Label_Colour);
  EXPECT_EQ(c[world.Entry(7, 8, 8)], voledit::Opacity | voledit::Label_Colour);
  EXPECT_EQ(Cuda_Volume_Flag_Count(), 0u);
  EXPECT_EQ(world.step.w.flag & 0x400u, 0x400u);

  // A list being rebuilt abandons the preview: the live colours stay.
  world.step.w.flag = 0x08000000;
  EXPECT_EQ(Cuda_Volume_Edit(&inside, 1, VOLUME_EDIT_PREVIEW), nullptr);
  // The last call left this entry in the label's colour, so a preview that had gone ahead would
  // show up here as Preview_Colour.
  EXPECT_EQ(world.Colours()[world.Entry(8, 8, 8)], voledit::Opacity | voledit::Label_Colour);
}

TEST(Volume_Edit_Brush, ABorderBrushIsCutToTheInsideOfTheWorkVolume) {
  Edit_World world(16, 0x00);
  // Centred on the first GPU voxel with radius 3, the sphere hangs over three faces at once; the
  // second brush does the same at the opposite corner.
  const Matrix_4x4 corner = On_Voxel(3.0f, 0, 0, 0);
  world.step.mode = 2;
  const Region_3D* box = Cuda_Volume_Edit(&corner, 1, VOLUME_EDIT_PAINT);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->tag, 2);
  // The box is in work voxels. Index 0 is the border layer, so 1 is the lowest an edit may reach,
  // even though the sphere extends below it.
  EXPECT_EQ(box->x_min, 1.0f);
  EXPECT_EQ(box->y_min, 1.0f);
  EXPECT_EQ(box->z_min, 1.0f);
  const Matrix_4x4 far = On_Voxel(3.0f, 15, 15, 15);
  box = Cuda_Volume_Edit(&far, 1, VOLUME_EDIT_PAINT);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x_max, 17.0f) << "up to res - 2 = 16, the box's end one past it";
  EXPECT_EQ(box->z_max, 17.0f);
  const std::vector<std::uint8_t> wrk = world.step.Wrk_Tags();
  const int m = world.step.m;
  // Each pair (a, b) names one voxel on each of the six faces, so the two loops cover the whole
  // border layer.
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b)
      for (std::size_t k : {world.step.Wrk(0, a, b), world.step.Wrk(a, 0, b), world.step.Wrk(a, b, 0),
                            world.step.Wrk(m - 1, a, b), world.step.Wrk(a, m - 1, b), world.step.Wrk(a, b, m - 1)})
        ASSERT_EQ(wrk[k], 0x40) << "the border layer is never marked or edited";
  // Cutting the box must not cost real voxels: GPU voxels 0 and 15 are work voxels 1 and 16, the
  // first and last inside the border.
  EXPECT_EQ(world.step.Car_Tags()[world.step.Car(0, 0, 0)], 0x04);
  EXPECT_EQ(world.step.Car_Tags()[world.step.Car(15, 15, 15)], 0x04);
}

TEST(Volume_Edit_Brush, LabelEditsChangeAndCountByTheEditBits) {
  // Each case fills the volume with one label, applies one brush and compares the byte left
  // behind. In the table mode 1 works on bit 0x10 and mode 2 on 0x04, and painting one clears the
  // other: 0x11 painted in mode 2 loses 0x10, gains 0x04 and ends as 0x05.
  struct Tag_Case {
    const char* why;
    std::uint16_t mode;
    std::int8_t action;
    std::uint8_t label;
    std::uint8_t after;
    // Whether the edit counts as a visible change and returns a box, which is not the same as the
    // byte changing: 0x01 becomes 0x05 in mode 2 and still counts as nothing.
    bool changed;
  };
  const Tag_Case cases[] = {
      {"erasing a voxel without the bit changes and counts nothing", 1, VOLUME_EDIT_ERASE, 0x01, 0x01, false},
      {"erasing the bit", 1, VOLUME_EDIT_ERASE, 0x11, 0x01, true},
      {"painting 0x04 onto 0x10 clears 0x10", 2, VOLUME_EDIT_PAINT, 0x11, 0x05, true},
      {"painting 0x04 onto an object voxel shows nothing", 2, VOLUME_EDIT_PAINT, 0x01, 0x05, false},
      {"painting 0x10 onto 0x08 shows", 1, VOLUME_EDIT_PAINT, 0x08, 0x10, true},
      {"painting 0x10 onto an empty voxel shows nothing", 1, VOLUME_EDIT_PAINT, 0x00, 0x10, false},
      {"mode 16 changes nothing", 16, VOLUME_EDIT_PAINT, 0x01, 0x01, false},
      {"the smart bit alone changes nothing", 0x1000, VOLUME_EDIT_PAINT, 0x01, 0x01, false},
      {"the smart bit with 2 acts as 2", 0x1002, VOLUME_EDIT_PAINT, 0x00, 0x04, true},
  };
  for (const Tag_Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new world for each case keeps marks, flag bits and the reject value of one case out of the
    // next.
    Edit_World world(16, c.label);
    world.step.mode = c.mode;
    const Matrix_4x4 brush = On_Voxel(1.0f, 8, 8, 8);
    const Region_3D* box = Cuda_Volume_Edit(&brush, 1, c.action);
    EXPECT_EQ(box != nullptr, c.changed);
    const std::vector<std::uint8_t> car = world.step.Car_Tags();
    EXPECT_EQ(car[world.step.Car(8, 8, 8)], c.after);
    EXPECT_EQ(car[world.step.Car(7, 8, 8)], c.after) << "the whole sphere";
    EXPECT_EQ(car[world.step.Car(8, 8, 10)], c.label) << "outside the sphere";
    // The top bit is masked off, so the comparison covers the label bits alone.
    EXPECT_EQ(world.step.Wrk_Tags()[world.step.Wrk(9, 9, 9)] & 0x7F, c.after);
    // Both bits of 0x22 must rise together, or neither. Grey edits are checked for 0x11 instead,
    // and for a reject value of 0x04 in place of 0x02.
    EXPECT_EQ(world.step.w.flag & 0x22u, c.changed ? 0x22u : 0u);
    EXPECT_EQ(world.reject, c.changed ? 0x02 : 0x00);
  }
}

TEST(Volume_Edit_Brush, ACylinderMarksItsColumn) {
  Edit_World world(16, 0x00);
  world.step.mode = 2;
  // Radius 0.5, half length 2.9 along z, on GPU voxel (8, 8, 8): voxels 6 to 10.
  const Matrix_4x4 brush = vrsculpt::Cylinder_Tool(0.5f, 0.5f, 2.9f, 8.5f, 8.5f, 8.5f);
  ASSERT_NE(Cuda_Volume_Edit(&brush, 3, VOLUME_EDIT_PAINT), nullptr);
  const std::vector<std::uint8_t> car = world.step.Car_Tags();
  // Voxel z has its centre at z + 0.5, and the cylinder reaches from 8.5 - 2.9 = 5.6 to 11.4.
  // Centres 6.5 to 10.5 lie inside, while 5.5 and 11.5 just miss.
  for (int z = 4; z <= 12; ++z) EXPECT_EQ(car[world.step.Car(8, 8, z)], z >= 6 && z <= 10 ? 0x04 : 0x00) << z;
  EXPECT_EQ(car[world.step.Car(7, 8, 8)], 0x00);
}

TEST(Volume_Edit_Brush, GreyPaintingStaysInTheDataRangeAndRestoringConvergesWithoutOvershoot) {
  Edit_World world(16, 0x00, 100.0f);
  world.step.wrk_min = 60.0f;
  world.step.wrk_max = 150.0f;
  world.step.speed = 20.0f;
  const Matrix_4x4 brush = On_Voxel(1.0f, 8, 8, 8);
  world.step.mode = 8;
  // At 20 a step the centre goes 100, 120, 140, 150, 150. The fourth stroke changes nothing there
  // but must still return a box.
  for (int i = 0; i < 4; ++i) ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
  std::vector<float> g = world.step.Car_Greys();
  EXPECT_EQ(g[world.step.Car(8, 8, 8)], 150.0f) << "held at the top of the range";
  EXPECT_EQ(g[world.step.Car(8, 8, 10)], 100.0f);
  EXPECT_EQ(world.step.w.flag & 0x11u, 0x11u);
  EXPECT_EQ(world.reject, 0x04);
  world.step.mode = 4;
  // Mode 4 lowers the level: 150, 130, 110, 90, 70, then 60 for the remaining strokes.
  for (int i = 0; i < 8; ++i) ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
  g = world.step.Car_Greys();
  EXPECT_EQ(g[world.step.Car(8, 8, 8)], 60.0f) << "held at the bottom";
  for (float v : g) ASSERT_TRUE(v >= 60.0f && v <= 150.0f) << v;

  // Restoring toward the saved 100 by at most 7 a step: 60, 67, ... 95, 100.
  world.step.speed = 7.0f;
  float last = 60.0f;
  // The level is reached at the sixth step, where 95 + 7 would overshoot; the last two steps must
  // hold it at 100.
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_ERASE), nullptr);
    const float now = world.step.Car_Greys()[world.step.Car(8, 8, 8)];
    EXPECT_GE(now, last);
    EXPECT_LE(now, 100.0f) << "never past the saved level";
    last = now;
  }
  EXPECT_EQ(last, 100.0f);
}

// After a load the save copy is only taken: a label stroke leaves it so,
// the first grey stroke makes it from the grey levels it is about to change,
// and the restore goes back to them.
TEST(Volume_Edit_Brush, TheFirstGreyStrokeMakesTheSaveCopyTakenAtTheLoad) {
  Edit_World world(16, 0x00, 100.0f);
  world.step.wrk_min = 60.0f;
  world.step.wrk_max = 150.0f;
  world.step.speed = 20.0f;
  // Starting with an empty save array lets the test tell when the copy is really made: the pointer
  // is still null after the label stroke and set after the grey one.
  gputest::Gpu_World::Device_Array(&world.step.w.car_sav, std::vector<float>{});
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);
  const Matrix_4x4 brush = On_Voxel(1.0f, 8, 8, 8);
  world.step.mode = 2;
  ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
  EXPECT_EQ(world.step.w.car_sav, nullptr) << "a label stroke needs no save copy";
  world.step.mode = 8;
  ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
  ASSERT_NE(world.step.w.car_sav, nullptr);
  // The copy has to be filled before the stroke writes. It holds the original levels while the
  // volume's centre voxel already stands at 120.
  EXPECT_EQ(gputest::Gpu_World::Device_Read(world.step.w.car_sav, world.step.Car_Nb()), world.step.car_gli);
  EXPECT_EQ(world.step.Car_Greys()[world.step.Car(8, 8, 8)], 120.0f);
  // One step of 20 covers the whole way from 120 back to 100, so the entire volume must equal its
  // starting levels after a single stroke.
  ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_ERASE), nullptr);
  EXPECT_EQ(world.step.Car_Greys(), world.step.car_gli);
}

TEST(Volume_Edit_Brush, ASampledRegionAtTheUpperEdgeIsCutAtTheFaces) {
  // Sampling 3 from GPU voxel 12: work voxel 1 covers 12 .. 14, work voxel
  // 2 only 15 of its 15 .. 17.
  Edit_World world(16, 0x00);
  world.step.w.sampling = 3;
  for (auto& r : world.step.w.roi_min) r = 12;
  constexpr std::size_t pad = 64;
  // The 64 extra elements behind the volume are compared with 0x62 at the end, so a write that ran
  // past the last voxel would show.
  world.step.Upload(pad);
  world.step.mode = 2;
  // Work voxels 1 and 2 on every axis: the sphere on their shared corner.
  const Matrix_4x4 brush = vrsculpt::Sphere_Tool(1.0f, 1.0f, 1.0f, 1.0f);
  // Work voxel centres lie at 0.5 and 1.5, about 0.87 from the corner (1, 1, 1) along the
  // diagonal, so radius 1 takes in both. Work voxel 2 would also cover GPU voxels 16 and 17, which
  // do not exist.
  ASSERT_NE(Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT), nullptr);
  const std::vector<std::uint8_t> car = world.step.Car_Tags(pad);
  for (int v = 12; v <= 15; ++v) EXPECT_EQ(car[world.step.Car(v, v, v)], 0x04) << v;
  EXPECT_EQ(car[world.step.Car(11, 12, 12)], 0x00);
  for (std::size_t k = world.step.Car_Nb(); k < car.size(); ++k) ASSERT_EQ(car[k], 0x62) << "past the volume";
}

// Neither clock function touches the device or its context argument, so the null context is fine
// and the injected failure is not used up by timing.
cudaError_t Brush_Test_Clock_Start(void*) { return cudaSuccess; }
cudaError_t Brush_Test_Clock_Stop(void*, float* ms) {
  *ms = 0.0f;
  return cudaSuccess;
}
const Chunk_Clock Brush_Test_Clock{nullptr, Brush_Test_Clock_Start, Brush_Test_Clock_Stop};

// A device failure ends the program through the project's fatal path, with
// its own exit code (0 would read as success) and the failing step named.
TEST(Volume_Edit_Brush_DeathTest, ADeviceFailureEndsTheProgramWithTheFatalCode) {
  // In this style the child process runs the test binary afresh up to this test instead of
  // continuing from a bare fork, so it does not inherit threads or device state from earlier
  // tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child. The pattern wants the failing step named first and
  // cuda_volume_edit after it, with line breaks allowed between them.
  EXPECT_EXIT(
      {
        Edit_World world(16, 0x00);
        // A clock of the test's own, so the first device call is the launch.
        Cuda_Volume_Edit_Timing(&Brush_Test_Clock, nullptr);
        Device_Fail_Next(cudaErrorLaunchFailure);
        const Matrix_4x4 brush = On_Voxel(1.0f, 8, 8, 8);
        (void)Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code), "Vol_Mask_Reset(.|\n)*cuda_volume_edit");
}

}  // namespace
