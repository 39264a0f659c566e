// Grey levels between slices and the regularity test of a group of frames.
#include <gtest/gtest.h>

#include "core/services/grey_volume.h"
#include "../model/frame_cache_fixture.h"

namespace {

using coretest::Frame_World;

// Records of 4 × 4 × 2 slices; the root reads them directly.
struct Two_Slices : Frame_World {
  Two_Slices() : Frame_World(4, 4, 2) {
    // The sample value spells out its position: (2, 1, 0) holds 1000 + 20 + 1 = 1021 and (2, 1, 1)
    // holds 2021, so a read from a wrong column, row or slice gives a visibly different number.
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Pixel(x, y, z) = std::uint16_t(1000 * (z + 1) + 10 * x + y);
  }
};

TEST(GreyInterpolate, IntegerPositionGivesTheSampleItself) {
  Two_Slices w;
  EXPECT_EQ(Fct_GLI_Interpolate(w.world.root, w.record, w.record, Vector_4(2.0f, 1.0f, 0.0f, 0.0f)), 1021);
}

TEST(GreyInterpolate, HalfwayBetweenSlicesWeighsBothByHalf) {
  Two_Slices w;
  // Each weighted sample is truncated on its own: trunc(0.5 × 1021) + trunc(0.5 × 2021).
  EXPECT_EQ(Fct_GLI_Interpolate(w.world.root, w.record, w.record, Vector_4(2.0f, 1.0f, 0.5f, 0.0f)), 510 + 1010);
}

TEST(GreyInterpolate, NextSliceWrapsToSliceZero) {
  Two_Slices w;
  // zi = 1: the second read is slice (1 + 1) mod 2 = 0, at distance 0.25.
  const float wz0 = 2 * 0.25f * 0.25f * 0.25f - 3 * 0.25f * 0.25f + 1, wz1 = 2 * 0.421875f - 3 * 0.5625f + 1;
  // With the weight 2d³ − 3d² + 1, distance 0.25 gives 0.84375 and distance 0.75 gives 0.15625.
  // The sum is therefore trunc(1705.2) + trunc(159.5) = 1705 + 159 = 1864.
  const int expected = int(2021.0f * wz0) + int(1021.0f * wz1);
  EXPECT_EQ(Fct_GLI_Interpolate(w.world.root, w.record, w.record, Vector_4(2.0f, 1.0f, 1.25f, 0.0f)), expected);
}

TEST(GreyInterpolate, MissingRecordIsInvalid) {
  Two_Slices w;
  // Only the first record is null here; one missing record is enough for the invalid value, even
  // at an integer position.
  EXPECT_EQ(Fct_GLI_Interpolate(w.world.root, nullptr, w.record, Vector_4(0.0f, 0.0f, 0.0f, 0.0f)), 0x7FFFFFFF);
}

TEST(GroupTest, ChildCounts) {
  Frame_World w;
  Vorlan_2D empty;
  EXPECT_EQ(Fct_Group_Test(&empty), GROUP_NO_CHILD);
  EXPECT_EQ(Fct_Group_Test(w.world.root), GROUP_ONE_CHILD);
}

TEST(GroupTest, TwoEvenSlicesAtOneTime) {
  Frame_World w(4, 4, 2);
  // The frames' own image flags can appear in the result too, so they are masked out before the
  // group bits are compared.
  const std::uint32_t flags = std::uint32_t(w.frames[0]->Image_Flag | w.frames[1]->Image_Flag);
  EXPECT_EQ(Fct_Group_Test(w.world.root) & ~flags, GROUP_TIME_MIN_ZERO | GROUP_TIME_MAX_ZERO);
  // The other order: positions decrease.
  Vorlan_2D* moved = w.world.root->Child_Remove(0);
  // Child_Remove hands the frame back without destroying it, and Child_Add appends it, so the
  // slices now run 1, 0. The asserts stop the test before a lost frame could be used.
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(w.world.root->Child_Add(moved), 1);
  EXPECT_EQ(Fct_Group_Test(w.world.root) & ~flags,
            GROUP_TIME_MIN_ZERO | GROUP_TIME_MAX_ZERO | GROUP_DECREASING);
}

TEST(GroupTest, SizeSpacingAndTilt) {
  Frame_World w(4, 4, 2);
  Vorlan_2D_Frame* second = w.frames[1];
  // Only the second frame is changed, one property for each expected bit. The thickness stays
  // equal, so its bit must remain clear.
  second->Res_X = 5;
  second->Inc.x = 1.5f;
  second->Orient_D = Vector_4(0.0f, 0.2f, 1.0f, 0.0f);
  const std::uint32_t bits = Fct_Group_Test(w.world.root);
  EXPECT_NE(bits & GROUP_SIZE, 0u);
  EXPECT_NE(bits & GROUP_SPACING, 0u);
  EXPECT_NE(bits & GROUP_TILTED, 0u);
  EXPECT_EQ(bits & GROUP_THICKNESS, 0u);
}

}  // namespace
