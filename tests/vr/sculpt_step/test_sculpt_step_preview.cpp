// The preview's marks and colour refreshes over successive calls, and the
// time slices of every pass: the exponents' rules with a scripted clock,
// the lock given up between slices, the same result however the work is
// cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/vr/sculpt_step/sculpt_step_world.h"

namespace {

// Drives Cuda_VR_Edit on a small volume and checks what it leaves behind: colour bytes, flag bits,
// the voxel count and the slice exponents. The preview tests load a tiny triangle surface, and
// those that call the step again zero the flag in between, so a refresh can be tied to one call.
// The timing tests install a scripted clock, choose Delay_Loop and read the exponents after the
// passes.
constexpr std::size_t kColourBytes = 64;

// Triangles 3 and 7 in the cube of work voxel (9, 9, 9), a stale triangle
// number (50, past the 10 triangles) in its neighbour's cube, and triangle 1
// far from the brush still marked by an earlier preview.
void Preview_Surface(vrsculpt::Step_World& world) {
  // Only 10 of the 64 colour bytes belong to triangles. The spare ones let a write through the
  // stale number 50 land inside the array, where col[50] shows it.
  world.Surface(10, kColourBytes);
  world.cubes[world.Cube(9, 9, 9)].count = 2;
  world.cubes[world.Cube(9, 9, 9)].poly[0] = 3;
  world.cubes[world.Cube(9, 9, 9)].poly[1] = 7;
  world.cubes[world.Cube(10, 9, 9)].count = 1;
  world.cubes[world.Cube(10, 9, 9)].poly[0] = 50;
  world.cubes[world.Cube(2, 2, 2)].count = 1;
  world.cubes[world.Cube(2, 2, 2)].poly[0] = 1;
  world.Cubes_Upload();
  std::vector<std::uint8_t> col(kColourBytes, 0);
  // Bit 0x80 is the preview mark and the low bits are the colour, so this byte is 0x85 and must
  // read 0x05 once the mark is cleared.
  col[1] = 0x80 | 0x05;
  gputest::Gpu_World::Device_Array(&world.poly_col, col);
}

// Voxel centres lie at halves, so radius 1 around 8.5 covers the centre voxel and its six face
// neighbours.
Matrix_4x4 Preview_Brush() { return vrsculpt::Sphere_Tool(1, 8.5f, 8.5f, 8.5f); }

TEST(Sculpt_Step_Preview, MarksTheTrianglesUnderTheBrushAndRefreshesOnceAfter) {
  vrsculpt::Step_World world(16, 0x01);
  Preview_Surface(world);
  // Starts away from zero, so the 0.0f expected below proves that the preview itself resets the
  // factor.
  VR_Edit_Factor = 0.5f;
  EXPECT_EQ(Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_PREVIEW), nullptr);
  auto col = world.Colours(kColourBytes);
  EXPECT_EQ(col[3], 0x80);
  EXPECT_EQ(col[7], 0x80);
  EXPECT_EQ(col[1], 0x05) << "the earlier mark is cleared, the colour kept";
  EXPECT_EQ(col[50], 0x00) << "a triangle number past the surface is not followed";
  EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_VBO_COLOR));
  EXPECT_EQ(VR_Flag_Count_Get(), 1u);
  EXPECT_EQ(VR_Edit_Factor, 0.0f);
  EXPECT_EQ(world.Wrk_Tags()[world.Wrk(9, 9, 9)], 0x01) << "a preview changes no label";

  // A brush between voxel centres covers no voxel: the marks go and the
  // colours are refreshed once more, then no longer.
  const Matrix_4x4 nothing = vrsculpt::Sphere_Tool(0.1f, 8.0f, 8.0f, 8.0f);
  // Zeroed so that the next check sees only what this call sets. The brush is about 0.87 from the
  // nearest voxel centre, far more than its radius of 0.1.
  world.w.flag = 0;
  EXPECT_EQ(Cuda_VR_Edit(nothing, VR_SHAPE_SPHERE, VR_EDIT_PREVIEW), nullptr);
  col = world.Colours(kColourBytes);
  EXPECT_EQ(col[3], 0x00);
  EXPECT_EQ(col[7], 0x00);
  EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_VBO_COLOR));
  world.w.flag = 0;
  EXPECT_EQ(Cuda_VR_Edit(nothing, VR_SHAPE_SPHERE, VR_EDIT_PREVIEW), nullptr);
  EXPECT_EQ(world.w.flag, 0u);
}

TEST(Sculpt_Step_Preview, ABrushOutsideClearsTheMarksOnce) {
  vrsculpt::Step_World world(16, 0x01);
  Preview_Surface(world);
  (void)Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_PREVIEW);
  // Without a mark in place the clearing below would pass for nothing, so the test stops here if
  // the first preview set none.
  ASSERT_EQ(world.Colours(kColourBytes)[3], 0x80);
  const Matrix_4x4 outside = vrsculpt::Sphere_Tool(3, 100, 100, 100);
  world.w.flag = 0;
  EXPECT_EQ(Cuda_VR_Edit(outside, VR_SHAPE_SPHERE, VR_EDIT_PREVIEW), nullptr);
  const auto col = world.Colours(kColourBytes);
  // Looks at the mark bit alone, since triangle 1 keeps its colour 0x05.
  for (std::size_t i = 0; i < kColourBytes; ++i) EXPECT_EQ(col[i] & 0x80, 0) << i;
  EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_VBO_COLOR));
  EXPECT_EQ(VR_Flag_Count_Get(), 0u);
  world.w.flag = 0;
  EXPECT_EQ(Cuda_VR_Edit(outside, VR_SHAPE_SPHERE, VR_EDIT_PREVIEW), nullptr);
  EXPECT_EQ(world.w.flag, 0u);
}

TEST(Sculpt_Step_Preview, WaitsWhileTheSurfaceIsRebuilt) {
  vrsculpt::Step_World world(16, 0x01);
  Preview_Surface(world);
  // The busy bit is the only one set, so the equality at the end also shows that no colour refresh
  // was requested.
  world.w.flag = std::uint32_t(CUDA_FLAG_SHELL_BUSY);
  EXPECT_EQ(Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_PREVIEW), nullptr);
  EXPECT_EQ(world.Colours(kColourBytes)[1], 0x85) << "nothing touched";
  EXPECT_EQ(world.Colours(kColourBytes)[3], 0x00);
  EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_SHELL_BUSY));
}

TEST(Sculpt_Step_Preview, OneChunkPassesNeverGrowTheExponents) {
  vrsculpt::Step_World world(16);
  vrsculpt::Step_Clock clock;
  clock.Install();
  Delay_Loop = 1;
  world.mode = 2;
  // Three calls with two passes each give the 6 chunks counted below. A pass that fits in one
  // chunk leaves its exponent at 18 even with timing on.
  for (int i = 0; i < 3; ++i) (void)Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_PAINT);
  const VR_Edit_Exponents e = Cuda_VR_Edit_Exponents();
  EXPECT_EQ(e.mask, 18);
  EXPECT_EQ(e.edit, 18);
  EXPECT_EQ(e.preview, 18);
  EXPECT_EQ(clock.chunks, 6) << "one chunk for the mask and one for the edit, per call";
  EXPECT_GT(clock.pauses, 6);
  EXPECT_EQ(clock.pauses_held, 0) << "the lock is free during every pause";
}

TEST(Sculpt_Step_Preview, SlowChunksShrinkTheExponentsDownToTheMinimum) {
  vrsculpt::Step_World world(16);
  vrsculpt::Step_Clock clock;
  clock.Install();
  // Every chunk now seems to take 6 ms, slow enough to take one off the exponent of each pass that
  // runs: 18 becomes 17.
  clock.ms = 6.0f;
  Delay_Loop = 1;
  world.mode = 2;
  (void)Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_PAINT);
  EXPECT_EQ(Cuda_VR_Edit_Exponents().mask, 17);
  EXPECT_EQ(Cuda_VR_Edit_Exponents().edit, 17);
  EXPECT_EQ(Cuda_VR_Edit_Exponents().preview, 18) << "no preview ran";
  (void)Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_PREVIEW);
  EXPECT_EQ(Cuda_VR_Edit_Exponents().preview, 17);
  // The function returns a reference, so this assignment replaces the step's own exponents. Three
  // slow erases from 7 must end at Delay_Min, which is read from the program so that the test
  // follows its value.
  Cuda_VR_Edit_Exponents() = VR_Edit_Exponents{7, 7, 7};
  for (int i = 0; i < 3; ++i) (void)Cuda_VR_Edit(Preview_Brush(), VR_SHAPE_SPHERE, VR_EDIT_ERASE);
  EXPECT_EQ(Cuda_VR_Edit_Exponents().mask, Delay_Min.load());
  EXPECT_EQ(Cuda_VR_Edit_Exponents().edit, Delay_Min.load());
}

TEST(Sculpt_Step_Preview, SlicingChangesNothingButTheExponents) {
  struct Slice_Case {
    const char* why;
    int delay_loop;
    signed char start;
    float ms;
    // Expected for the mask and edit exponents alike; all three begin at `start`.
    signed char after;
  };
  // The first case goes from 0 to 1 because its pass takes several chunks. The second uses the 6
  // ms that shrinks 18 to 17 when timing is on, so staying at 18 shows that Delay_Loop 0 ignores
  // the clock.
  const Slice_Case cases[] = {
      {"one block a chunk, fast chunks: grows by one", 1, 0, 1.0f, 1},
      {"timing off: stays, whatever the clock says", 0, 18, 6.0f, 18},
  };
  for (const Slice_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16);
    vrsculpt::Step_Clock clock;
    clock.Install();
    clock.ms = c.ms;
    Delay_Loop = std::uint8_t(c.delay_loop);
    Cuda_VR_Edit_Exponents() = VR_Edit_Exponents{c.start, c.start, c.start};
    world.mode = 2;
    ASSERT_NE(Cuda_VR_Edit(vrsculpt::Sphere_Tool(3, 8.5f, 8.5f, 8.5f), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
    // A sphere of radius 3 on a voxel centre holds 123 centres, giving 0.492 in both cases,
    // however the passes were cut.
    EXPECT_FLOAT_EQ(VR_Edit_Factor, 123.0f / 250.0f);
    EXPECT_EQ(Cuda_VR_Edit_Exponents().mask, c.after);
    EXPECT_EQ(Cuda_VR_Edit_Exponents().edit, c.after);
    EXPECT_EQ(clock.pauses_held, 0);
  }
}

}  // namespace
