// What one stroke does to the labels and grey levels: the state rules of
// the remove and fill modes, the grey modes with their threshold count,
// range scaling, clamping and restore, the projection walk, and writes
// kept inside the GPU volume whatever the ROI says.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/vr/sculpt_step/sculpt_step_world.h"

namespace {

// A sphere of radius 1 on work voxel (9, 9, 9): seven voxels.
Matrix_4x4 Edit_Small_Sphere() { return vrsculpt::Sphere_Tool(1, 8.5f, 8.5f, 8.5f); }

// Each row fills both volumes with one label, makes one stroke and compares the bits. Painting
// sets the mode's bit, 0x10 for remove and 0x04 for fill, and clears the opposing one; erasing
// clears the mode's own bit and keeps the rest, so 0x1D becomes 0x0D or 0x19. A voxel can be
// rewritten without being counted: fill turns 0x01 into 0x05, yet the object was already there to
// see.
TEST(Sculpt_Step_Edit, LabelStatesFollowThePaintAndEraseRules) {
  struct Rule_Case {
    const char* why;
    std::uint16_t mode;
    std::uint8_t value;
    std::uint8_t wrk, car;          // before
    std::uint8_t wrk_after, car_after;
    bool counted;
  };
  const Rule_Case cases[] = {
      {"remove over the object", 1, VR_EDIT_PAINT, 0x01, 0x01, 0x11, 0x11, true},
      {"remove over empty space changes no surface", 1, VR_EDIT_PAINT, 0x00, 0x00, 0x10, 0x10, false},
      {"remove over a projection", 1, VR_EDIT_PAINT, 0x08, 0x08, 0x10, 0x10, true},
      {"remove again: the work voxel stays, its GPU block is written", 1, VR_EDIT_PAINT, 0x11, 0x05, 0x11, 0x11,
       false},
      {"fill over a removed voxel replaces 0x10 by 0x04", 2, VR_EDIT_PAINT, 0x11, 0x11, 0x05, 0x05, true},
      {"fill over a filled voxel: not counted, GPU block written", 2, VR_EDIT_PAINT, 0x05, 0x11, 0x05, 0x05, false},
      {"fill over the object shows nothing new", 2, VR_EDIT_PAINT, 0x01, 0x01, 0x05, 0x05, false},
      {"fill over empty space", 2, VR_EDIT_PAINT, 0x00, 0x00, 0x04, 0x04, true},
      {"erase of remove clears only 0x10", 1, VR_EDIT_ERASE, 0x1D, 0x1D, 0x0D, 0x0D, true},
      {"erase of fill clears only 0x04", 2, VR_EDIT_ERASE, 0x1D, 0x1D, 0x19, 0x19, true},
      {"erase without the bit", 2, VR_EDIT_ERASE, 0x01, 0x01, 0x01, 0x01, false},
  };
  for (const Rule_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16, c.wrk);
    // The constructor gives both volumes the same label, so a row whose GPU label differs has to
    // replace it here and upload again.
    std::fill(world.car_tag.begin(), world.car_tag.end(), c.car);
    world.Upload();
    world.mode = c.mode;
    const Region_3D* r = Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, c.value);
    // A null result means that no voxel counted, not that nothing was written: the label checks
    // below hold for those rows too.
    EXPECT_EQ(r != nullptr, c.counted);
    // The seven voxels are the centre and its six face neighbours, all with the same starting
    // label, so they count together or not at all: 7 / 250 = 0.028.
    EXPECT_FLOAT_EQ(VR_Edit_Factor, c.counted ? 7.0f / 250.0f : 0.0f);
    EXPECT_EQ(world.Wrk_Tags()[world.Wrk(9, 9, 9)], c.wrk_after);
    // Layer 11 is two above the centre. Layer 10 would not do, as its middle voxel is at distance
    // 1 and belongs to the brush.
    EXPECT_EQ(world.Wrk_Tags()[world.Wrk(9, 9, 11)], c.wrk) << "outside the brush";
    EXPECT_EQ(world.Car_Tags()[world.Car(8, 8, 8)], c.car_after);
    EXPECT_EQ(world.Car_Tags()[world.Car(8, 8, 10)], c.car) << "outside the brush";
    // Counted or not, the labels were written: the save and the host copies
    // learn of it (a fill over the object is kept by the next save).
    EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG))
        << "the edit bit is cleared again";
  }
}

// With speed and pressure at 1 the amount M is 1. A range of 4096 moves the grey by 4096 / 1024 =
// 4, from 99.5 to 103.5, while a range of 1000 still moves it by a full 1. A voxel counts when it
// changes sides of the threshold of 100, and 100 itself belongs to the upper side: 100 to 99
// counts, 100 to 101 doesn't.
TEST(Sculpt_Step_Edit, GreyStrokesMoveByTheAmountScaledWithTheRange) {
  struct Grey_Case {
    const char* why;
    std::uint16_t mode;
    float wrk_min, wrk_max;
    float grey;                   // both volumes before
    float wrk_after, car_after;
    bool counted;
  };
  const Grey_Case cases[] = {
      {"up, range 1000: M", 8, 0, 1000, 99.5f, 100.5f, 100.5f, true},
      {"up, range 1024: still M", 8, 0, 1024, 99.5f, 100.5f, 100.5f, true},
      {"up, range 4096: 4M", 8, 0, 4096, 99.5f, 103.5f, 103.5f, true},
      {"down across the threshold", 4, 0, 1000, 100.0f, 99.0f, 99.0f, true},
      {"up from the threshold itself is no crossing", 8, 0, 1000, 100.0f, 101.0f, 101.0f, false},
      {"the GPU volume is held to the range, the work volume is not", 8, 0, 100.25f, 99.5f, 100.5f, 100.25f, true},
  };
  for (const Grey_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16, 0, c.grey);
    world.mode = c.mode;
    // These fields were registered by address when the world was built, so setting them is enough
    // and no upload is needed.
    world.wrk_min = c.wrk_min, world.wrk_max = c.wrk_max;
    const Region_3D* r = Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_PAINT);
    EXPECT_EQ(r != nullptr, c.counted);
    EXPECT_FLOAT_EQ(world.Wrk_Greys()[world.Wrk(9, 9, 9)], c.wrk_after);
    // In the clamped row this differs from the work volume: 99.5 + 1 = 100.5 is held to the
    // range's top, 100.25, in the GPU volume alone.
    EXPECT_FLOAT_EQ(world.Car_Greys()[world.Car(8, 8, 8)], c.car_after);
    EXPECT_FLOAT_EQ(world.Car_Greys()[world.Car(8, 8, 10)], c.grey);
    // A grey level that moved without crossing the threshold is still to
    // be saved and copied to the host.
    EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_UNSAVED_GLI | CUDA_FLAG_HOST_GLI));
  }
}

// The amount is scaled by how far the gradient points against the edit direction, +z by default
// here. A stored -16000 is -16000 / 32000 = -0.5, so half of M is added and 100 becomes 100.5. A
// gradient along the edit, or an amplitude of 0, leaves the grey as it was.
TEST(Sculpt_Step_Edit, SmartGreyMovesOnlyTheSideFacingAgainstTheEdit) {
  struct Smart_Case {
    const char* why;
    std::uint16_t amp;
    std::int16_t gz;  // gradient direction along z, times 32000
    float after;
  };
  const Smart_Case cases[] = {
      {"facing squarely against +z: the full amount", 1, -32000, 101.0f},
      {"facing half against: half the amount", 1, -16000, 100.5f},
      {"facing along the edit: left alone", 1, 32000, 100.0f},
      {"no gradient: left alone", 0, -32000, 100.0f},
  };
  for (const Smart_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16, 0, 100.0f);
    // The world frees both gradient arrays in its destructor, so each row starts again with null
    // pointers and has to create them.
    gputest::Gpu_World::Device_Array(&world.grd_amp, std::vector<std::uint16_t>(world.Wrk_Nb(), c.amp));
    std::vector<std::int16_t> dir(world.Wrk_Nb() * 3, 0);
    // Directions are stored as three numbers per voxel, x, y, z, so index 3i + 2 sets z and leaves
    // x and y at 0.
    for (std::size_t i = 0; i < world.Wrk_Nb(); ++i) dir[3 * i + 2] = c.gz;
    gputest::Gpu_World::Device_Array(&world.grd_dir, dir);
    // Mode 8 still raises the grey; the added bit brings in the gradient. Starting at the
    // threshold of 100, a rise crosses nothing, so the stroke's result is ignored and the grey
    // levels alone are compared.
    world.mode = 8 | VR_EDIT_MODE_SMART;
    (void)Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_PAINT);
    EXPECT_FLOAT_EQ(world.Wrk_Greys()[world.Wrk(9, 9, 9)], c.after);
    EXPECT_FLOAT_EQ(world.Car_Greys()[world.Car(8, 8, 8)], c.after);
  }
}

// Erasing in a grey mode moves each brush voxel toward its saved level, up or down, by at most 2M.
// With M = 5, 100 goes to 110 on the way to 150 and to 90 on the way to 50, while a target of 105
// is reached in one stroke and not passed.
TEST(Sculpt_Step_Edit, GreyEraseRestoresByAtMostTwoMAndNeverOvershoots) {
  vrsculpt::Step_World world(16, 0, 100.0f);
  // Once `sav` is filled, Upload sends it as the save copy in place of the current grey levels,
  // which gives the restore something to move toward.
  world.sav = world.car_gli;
  world.sav[world.Car(8, 8, 8)] = 150.0f;
  world.sav[world.Car(9, 8, 8)] = 105.0f;
  world.sav[world.Car(7, 8, 8)] = 50.0f;
  // The brush never reaches this voxel, so its grey must stay at 100 although the save copy says
  // 0.
  world.sav[world.Car(8, 8, 11)] = 0.0f;  // outside the brush
  world.Upload();
  world.mode = 4;
  world.pressure = 5.0f;  // M = 5, a step of 10
  ASSERT_NE(Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_ERASE), nullptr);
  EXPECT_FLOAT_EQ(VR_Edit_Factor, 7.0f / 250.0f) << "every brush voxel counts";
  auto g = world.Car_Greys();
  EXPECT_FLOAT_EQ(g[world.Car(8, 8, 8)], 110.0f);
  EXPECT_FLOAT_EQ(g[world.Car(9, 8, 8)], 105.0f);
  EXPECT_FLOAT_EQ(g[world.Car(7, 8, 8)], 90.0f);
  EXPECT_FLOAT_EQ(g[world.Car(8, 8, 11)], 100.0f);
  // The first stroke and these six make seven. The levels 150 and 50 are 50 away and are reached
  // on the fifth, so the last two strokes have nothing left to move and must still return a
  // region.
  for (int i = 0; i < 6; ++i)
    ASSERT_NE(Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_ERASE), nullptr)
        << "a restore counts even when nothing is left to restore";
  g = world.Car_Greys();
  EXPECT_FLOAT_EQ(g[world.Car(8, 8, 8)], 150.0f);
  EXPECT_FLOAT_EQ(g[world.Car(9, 8, 8)], 105.0f);
  EXPECT_FLOAT_EQ(g[world.Car(7, 8, 8)], 50.0f);
  EXPECT_FLOAT_EQ(world.Wrk_Greys()[world.Wrk(9, 9, 9)], 100.0f) << "left to the refresh";
}

// After a load the save copy is only taken: the first grey stroke makes it
// from the grey levels it is about to change, and the restore goes back to
// them.
TEST(Sculpt_Step_Edit, TheFirstGreyStrokeMakesTheSaveCopyTakenAtTheLoad) {
  // From 99.5 a step of 1 passes the threshold of 100, so the first stroke counts and returns a
  // region.
  vrsculpt::Step_World world(16, 0, 99.5f);
  // Removes the save copy that the constructor uploaded; otherwise the stroke would find one ready
  // and the test would prove nothing.
  gputest::Gpu_World::Device_Array(&world.w.car_sav, std::vector<float>{});
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);
  world.mode = 8;
  ASSERT_NE(Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
  ASSERT_NE(world.w.car_sav, nullptr);
  // The copy must hold the levels from before the stroke. Were it made after the kernel ran, it
  // would hold 100.5 inside the brush and the restore would have nothing to go back to.
  EXPECT_EQ(gputest::Gpu_World::Device_Read(world.w.car_sav, world.Car_Nb()), world.car_gli);
  EXPECT_FLOAT_EQ(world.Car_Greys()[world.Car(8, 8, 8)], 100.5f);
  (void)Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_ERASE);
  // One erase is enough: the brush voxels are 1 above their saved level and a restore step is up
  // to 2M = 2, cut short at 99.5.
  EXPECT_EQ(world.Car_Greys(), world.car_gli);
}

// From an object voxel under the brush, the stroke walks along the projection direction and sets
// 0x08 on the GPU labels it passes, starting with the object voxel itself. Here that is the column
// x = 8, y = 8 from layer 4 to layer 15, the last one in the volume.
TEST(Sculpt_Step_Edit, ProjectionMarksTheObjectsShadowInsideTheVolume) {
  // One object voxel under the brush; the ROI's upper corner set far past
  // the volume, with bytes past the volume to catch a walk that leaves it.
  constexpr std::size_t kPad = 4096;
  vrsculpt::Step_World world(16);
  world.car_tag[world.Car(8, 8, 4)] = 0x01;
  // The same voxel in work coordinates, one higher on each axis because of the border layer. The
  // two volumes are uploaded separately, so both need the object.
  world.wrk_tag[world.Wrk(9, 9, 5)] = 0x01;
  world.Upload(kPad);
  // The walk can't rely on the ROI to stop it: with a corner at 2048 it has to end at the volume's
  // own edge, layer 15. The 4096 extra bytes stand for sixteen more layers of 16 x 16, enough to
  // show a walk that goes on.
  world.w.roi_max[0] = world.w.roi_max[1] = world.w.roi_max[2] = 2048;
  world.mode = 16;
  world.project_dir = Point_3D(SPACE_NONE, 0.0f, 0.0f, 1.0f);
  const Matrix_4x4 brush = vrsculpt::Sphere_Tool(1, 8.5f, 8.5f, 4.5f);
  ASSERT_NE(Cuda_VR_Edit(brush, VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
  EXPECT_FLOAT_EQ(VR_Edit_Factor, 1.0f / 250.0f) << "only the object voxel counts";
  auto tags = world.Car_Tags(kPad);
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint8_t base = x == 8 && y == 8 && z == 4 ? 0x01 : 0x00;
        // The mark is added to the label and doesn't replace it, so the object voxel ends as 0x01
        // | 0x08 = 0x09.
        const std::uint8_t mark = x == 8 && y == 8 && z >= 4 ? 0x08 : 0x00;
        ASSERT_EQ(tags[world.Car(x, y, z)], base | mark) << x << ' ' << y << ' ' << z;
      }
  for (std::size_t i = world.Car_Nb(); i < tags.size(); ++i) ASSERT_EQ(tags[i], 0x62) << "past the volume at " << i;
  EXPECT_EQ(world.Wrk_Tags()[world.Wrk(9, 9, 6)], 0x00) << "only the GPU labels are written";
  EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG));
  // Erasing walks the same column and clears 0x08 alone. It can start again because the work
  // volume still holds the object voxel, and that voxel keeps its 0x01.
  ASSERT_NE(Cuda_VR_Edit(brush, VR_SHAPE_SPHERE, VR_EDIT_ERASE), nullptr);
  tags = world.Car_Tags();
  for (int z = 0; z < 16; ++z) EXPECT_EQ(tags[world.Car(8, 8, z)], z == 4 ? 0x01 : 0x00) << z;
}

// Work voxel X maps to the GPU voxels from 14 + 2(X - 1) on: X = 1 covers 14 and 15, while X = 2
// would start at 16, past the end. The brush covers several such voxels, and their blocks must be
// dropped.
TEST(Sculpt_Step_Edit, BlocksPastTheVolumeAreNotWritten) {
  // The ROI starts two voxels before the end at sampling 2: only work
  // voxel (1, 1, 1) has a block in the volume.
  constexpr std::size_t kPad = 8192;
  vrsculpt::Step_World world(16);
  world.Upload(kPad);
  world.w.roi_min[0] = world.w.roi_min[1] = world.w.roi_min[2] = 14;
  world.w.sampling = 2;
  world.mode = 2;
  ASSERT_NE(Cuda_VR_Edit(vrsculpt::Sphere_Tool(3, 1.5f, 1.5f, 1.5f), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
  const auto tags = world.Car_Tags(kPad);
  // The whole volume is compared because an overrun in x or y needn't leave the buffer: the index
  // of (16, 14, 14) is also that of (0, 15, 14), so a missing bound would mark a wrong voxel
  // inside.
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(tags[world.Car(x, y, z)], x >= 14 && y >= 14 && z >= 14 ? 0x04 : 0x00) << x << ' ' << y << ' ' << z;
  for (std::size_t i = world.Car_Nb(); i < tags.size(); ++i) ASSERT_EQ(tags[i], 0x62) << "past the volume at " << i;
}

// Three ways for a stroke to do no work: mode 0, a mode number without a kernel, and a surface
// rebuild in progress. Each returns null and leaves the labels and the flag word as they were.
TEST(Sculpt_Step_Edit, NoKernelOrABusySurfaceChangesNothing) {
  struct Idle_Case {
    const char* why;
    std::uint16_t mode;
    std::uint32_t flag;
  };
  const Idle_Case cases[] = {
      {"mode 0 builds the mask and launches nothing", 0, 0},
      {"a mode without a kernel", 3, 0},
      {"the surface is being rebuilt", 2, std::uint32_t(CUDA_FLAG_SHELL_BUSY)},
  };
  for (const Idle_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16);
    world.mode = c.mode;
    world.w.flag = c.flag;
    // The constructor leaves the factor at 0, so a nonzero start is needed to tell a stroke that
    // resets it from one that never touches it.
    VR_Edit_Factor = 0.5f;
    EXPECT_EQ(Cuda_VR_Edit(Edit_Small_Sphere(), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
    // The reset to 0 is expected where the mode has no kernel to launch; for the busy surface the
    // factor isn't checked.
    if (c.flag == 0) {
      EXPECT_EQ(VR_Edit_Factor, 0.0f);
    }
    EXPECT_EQ(world.Wrk_Tags()[world.Wrk(9, 9, 9)], 0x00);
    // The busy bit has to survive the refused stroke, and no unsaved or host-copy bit may join it.
    EXPECT_EQ(world.w.flag, c.flag);
  }
}

}  // namespace
