// The clip region's arithmetic without GL: the ring's pick by a ray, the
// planes moved by the clip frame, and the grey ramp of the clip page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vr/modes/volume/volume_clip_math.h"

namespace {

namespace vc = volume_clip;

constexpr std::uint32_t Clip_Math_Yellow = 0xFF00FFFFu, Clip_Math_Black = 0xFF000000u,
                        Clip_Math_White = 0xFFFFFFFFu;

std::uint32_t Clip_Math_Grey(int g) {
  const auto v = std::uint32_t(g);
  return 0xFF000000u | v | (v << 8) | (v << 16);
}

TEST(Volume_Clip_Math, ARayAlongTheNormalMeetsOnlyTheBars) {
  // S = 0.2: the bars run from 0.2 to 0.21 on each side; the hand 1 unit
  // below the cutting plane, the ray 6 units long up the normal.
  const float s = 0.2f;
  struct Case {
    float x, y;
    bool hit;
  };
  const Case cases[] = {
      {0.0f, 0.0f, false},     // the open middle
      {0.205f, 0.0f, true},    // right bar
      {-0.205f, 0.1f, true},   // left bar
      {0.1f, -0.209f, true},   // bottom bar
      {0.205f, 0.205f, true},  // a corner
      {0.199f, 0.0f, false},   // just inside
      {0.211f, 0.0f, false},   // just outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const Vector_4 origin(c.x, c.y, vc::Cut_Z - 1.0f), dir(0.0f, 0.0f, 6.0f);
    const float t = vc::Ring_Pick(s, origin, dir);
    if (c.hit)
      EXPECT_NEAR(t, 1.0f / 6.0f, 1e-6f);
    else
      EXPECT_EQ(t, vc::No_Hit);
  }
  // Sideways through the ring's thickness: the near bar first.
  const float side = vc::Ring_Pick(s, Vector_4(-1.0f, 0.0f, 0.505f), Vector_4(2.0f, 0.0f, 0.0f));
  EXPECT_NEAR(side, (1.0f - 0.21f) / 2.0f, 1e-6f);
  // Parallel to z just above the ring: no slab on z, a miss.
  EXPECT_EQ(vc::Ring_Pick(s, Vector_4(-1.0f, 0.0f, 0.52f), Vector_4(2.0f, 0.0f, 0.0f)), vc::No_Hit);
  // From inside a bar: the entry lies behind the origin.
  EXPECT_LT(vc::Ring_Pick(s, Vector_4(0.205f, 0.0f, 0.505f), Vector_4(0.0f, 0.0f, 1.0f)), 0.0f);
}

TEST(Volume_Clip_Math, PlanesMoveWithTheClipFrame) {
  // The clip frame turned 90 degrees about y, then lifted by (0, 0, 1):
  // every point of a base plane stays on the moved plane.
  Matrix_4x4 frame;
  (void)frame.rot_y(std::acos(0.0), COMBINE_REPLACE);
  (void)frame.translate(0.0, 0.0, 1.0, COMBINE_POST);
  const Matrix_4x4 a = !frame;
  const float s = 0.3f;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    float base[4], moved[4];
    vc::Base_Plane(i, s, base);
    vc::Move_Plane(a, base, moved);
    // Three points of the base plane, carried into the room.
    const Vector_4 n(base[0], base[1], base[2]);
    const Vector_4 on = n * -base[3];
    const Vector_4 u = std::fabs(n.x) > 0.5f ? Vector_4(0, 1, 0) : Vector_4(1, 0, 0);
    const Vector_4 w = n ^ u;
    for (const Vector_4& p : {on, on + u * 0.7f, on + w * -1.3f}) {
      const Vector_4 q = p.transform(frame);
      EXPECT_NEAR(moved[0] * q.x + moved[1] * q.y + moved[2] * q.z + moved[3], 0.0f, 1e-5f);
    }
    // The normal turns with the frame and keeps its length.
    const Vector_4 turned = n.orient(frame);
    EXPECT_NEAR(moved[0], turned.x, 1e-6f);
    EXPECT_NEAR(moved[1], turned.y, 1e-6f);
    EXPECT_NEAR(moved[2], turned.z, 1e-6f);
  }
  // Worked out by hand: lifted by 1, the cut z = 0.5 is z = 1.5 and a
  // side keeps its place.
  Matrix_4x4 lift;
  (void)lift.translate(0.0, 0.0, 1.0, COMBINE_REPLACE);
  float base[4], moved[4];
  vc::Base_Plane(0, s, base);
  vc::Move_Plane(!lift, base, moved);
  EXPECT_FLOAT_EQ(moved[2], 1.0f);
  EXPECT_FLOAT_EQ(moved[3], -1.5f);
  vc::Base_Plane(1, s, base);
  vc::Move_Plane(!lift, base, moved);
  EXPECT_FLOAT_EQ(moved[0], 1.0f);
  EXPECT_FLOAT_EQ(moved[3], s);
}

TEST(Volume_Clip_Math, RampRunsBlackToWhiteOrTheOtherWay) {
  constexpr int N = 100;
  std::vector<std::uint32_t> row(N);
  // Grey 0 to 1000, black at 200, white at 600: one column per 10.
  vc::Ramp_Row(0.0f, 1000.0f, 200.0f, 600.0f, N, row.data());
  EXPECT_EQ(row[5], Clip_Math_Black);
  EXPECT_EQ(row[20], Clip_Math_Yellow) << "the black mark";
  EXPECT_EQ(row[40], Clip_Math_Grey(127));
  EXPECT_EQ(row[59], Clip_Math_Black) << "beside the white mark";
  EXPECT_EQ(row[60], Clip_Math_Yellow) << "the white mark";
  EXPECT_EQ(row[61], Clip_Math_Black);
  EXPECT_EQ(row[80], Clip_Math_White);

  // White below black: the ramp turns round.
  vc::Ramp_Row(0.0f, 1000.0f, 600.0f, 200.0f, N, row.data());
  EXPECT_EQ(row[5], Clip_Math_White);
  EXPECT_EQ(row[40], Clip_Math_Grey(127));
  EXPECT_EQ(row[80], Clip_Math_Black);

  // Equal levels: a step, never a division by zero.
  vc::Ramp_Row(0.0f, 1000.0f, 500.0f, 500.0f, N, row.data());
  EXPECT_EQ(row[30], Clip_Math_White);
  EXPECT_EQ(row[49], Clip_Math_Black) << "beside the mark";
  EXPECT_EQ(row[50], Clip_Math_Yellow);
  EXPECT_EQ(row[70], Clip_Math_Black);

  // A work range of no width: one colour, no marks.
  vc::Ramp_Row(300.0f, 300.0f, 300.0f, 300.0f, N, row.data());
  for (int i = 0; i < N; ++i) ASSERT_EQ(row[i], Clip_Math_Black) << i;
  vc::Ramp_Row(300.0f, 300.0f, 100.0f, 200.0f, N, row.data());
  for (int i = 0; i < N; ++i) ASSERT_EQ(row[i], Clip_Math_White) << i;

  // Levels outside the range get no mark.
  vc::Ramp_Row(0.0f, 1000.0f, -50.0f, 2000.0f, N, row.data());
  for (int i = 0; i < N; ++i) ASSERT_NE(row[i], Clip_Math_Yellow) << i;
}

}  // namespace
