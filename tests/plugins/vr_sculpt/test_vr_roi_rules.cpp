// The ROI page's arithmetic (vr/modes/sculpt/sculpt_roi_rules): the min and
// max rules of its sliders against the region box, the sliders following a
// box changed elsewhere, the handles on the box's faces and their pick and
// drag, all without GL.
#include <gtest/gtest.h>

#include <cstdint>

#include "vr/modes/sculpt/sculpt_roi_rules.h"

namespace {

roi::Box Roi_Rules_Box(std::uint16_t rx, std::uint16_t ry, std::uint16_t rz) {
  roi::Box box;
  const std::uint16_t res[3] = {rx, ry, rz};
  for (int a = 0; a < 3; ++a) {
    box.res[a] = res[a];
    box.min[a] = 0;
    box.max[a] = res[a] > 0 ? std::uint16_t(res[a] - 1) : std::uint16_t(0);
  }
  return box;
}

// Sliders showing the whole box.
sculpt_roi::Sliders Roi_Rules_Sliders(const roi::Box& box) {
  sculpt_roi::Sliders s;
  (void)sculpt_roi::Follow_Box(&s, box);
  return s;
}

TEST(Vr_Roi_Rules, AMaximumBeyondAShortAxisShowsOnTheSliderButIsHeldToTheVolume) {
  roi::Box box = Roi_Rules_Box(512, 512, 100);
  sculpt_roi::Sliders s = Roi_Rules_Sliders(box);
  const unsigned relayout = sculpt_roi::Max_Rule(2, 0.5f, &s, &box);
  EXPECT_EQ(relayout, sculpt_roi::Slider_Bit(5));
  EXPECT_FLOAT_EQ(s.max[2], 0.5f) << "the slider stands at voxel 256";
  EXPECT_EQ(box.max[2], 99) << "the box in use ends at the last voxel";
  // The next frame's follow-up leaves the slider where the user put it.
  EXPECT_EQ(sculpt_roi::Follow_Box(&s, box), 0u);
  EXPECT_FLOAT_EQ(s.max[2], 0.5f);
  // The clip stage writing the same fitted maximum changes nothing either;
  // a script moving it does move the slider.
  box.max[2] = 40;
  EXPECT_EQ(sculpt_roi::Follow_Box(&s, box), sculpt_roi::Slider_Bit(5));
  EXPECT_FLOAT_EQ(s.max[2], 40.0f / 512.0f);
}

TEST(Vr_Roi_Rules, TheMinimumNeverPassesTheLastVoxelAndTheMaximumIsNeverZero) {
  struct Case {
    const char* what;
    bool min;
    float v;
    float slider;
    std::uint16_t voxel;
  };
  const float inv = 1.0f / 512.0f;
  const Case cases[] = {
      {"min at the end of the track", true, 1.0f, 99.0f * inv, 99},
      {"min just past the short axis", true, 100.0f * inv, 99.0f * inv, 99},
      {"min on the last voxel", true, 99.0f * inv, 99.0f * inv, 99},
      {"min at 0", true, 0.0f, 0.0f, 0},
      {"max at 0", false, 0.0f, inv, 1},
      {"max below one voxel", false, 0.5f * inv, inv, 1},
      {"max at 0.1", false, 0.1f, 0.1f, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roi::Box box = Roi_Rules_Box(512, 512, 100);
    sculpt_roi::Sliders s = Roi_Rules_Sliders(box);
    if (c.min) {
      (void)sculpt_roi::Min_Rule(2, c.v, &s, &box);
      EXPECT_FLOAT_EQ(s.min[2], c.slider);
      EXPECT_EQ(box.min[2], c.voxel);
    } else {
      (void)sculpt_roi::Max_Rule(2, c.v, &s, &box);
      EXPECT_FLOAT_EQ(s.max[2], c.slider);
      EXPECT_EQ(box.max[2], c.voxel);
    }
    EXPECT_LE(box.max[2], 99);
    EXPECT_LE(box.min[2], box.max[2]) << "a box never turns inside out";
  }
}

TEST(Vr_Roi_Rules, PassingThePartnerPushesItOneVoxelOn) {
  const float inv = 1.0f / 200.0f;
  // X min dragged past X max: max goes to min + 1 voxel.
  {
    roi::Box box = Roi_Rules_Box(200, 100, 50);
    box.max[0] = 80;
    sculpt_roi::Sliders s = Roi_Rules_Sliders(box);
    const unsigned relayout = sculpt_roi::Min_Rule(0, 120.0f * inv, &s, &box);
    EXPECT_EQ(relayout, sculpt_roi::Slider_Bit(0) | sculpt_roi::Slider_Bit(1));
    EXPECT_EQ(box.min[0], 120);
    EXPECT_EQ(box.max[0], 121);
    EXPECT_NEAR(s.max[0], s.min[0] + inv, 1e-6f);
    EXPECT_EQ(sculpt_roi::Follow_Box(&s, box), 0u) << "the pushed slider reads as its voxel";
  }
  // X max dragged below X min: min goes to max - 1 voxel.
  {
    roi::Box box = Roi_Rules_Box(200, 100, 50);
    box.min[0] = 90;
    sculpt_roi::Sliders s = Roi_Rules_Sliders(box);
    const unsigned relayout = sculpt_roi::Max_Rule(0, 30.0f * inv, &s, &box);
    EXPECT_EQ(relayout, sculpt_roi::Slider_Bit(0) | sculpt_roi::Slider_Bit(1));
    EXPECT_EQ(box.max[0], 30);
    EXPECT_EQ(box.min[0], 29);
    EXPECT_NEAR(s.min[0], s.max[0] - inv, 1e-6f);
  }
  // Min pushed to the last voxel of a short axis: the max may not follow
  // past the volume; the box is one voxel thick.
  {
    roi::Box box = Roi_Rules_Box(512, 512, 100);
    sculpt_roi::Sliders s = Roi_Rules_Sliders(box);
    (void)sculpt_roi::Max_Rule(2, 50.0f / 512.0f, &s, &box);
    (void)sculpt_roi::Min_Rule(2, 0.9f, &s, &box);
    EXPECT_EQ(box.min[2], 99);
    EXPECT_EQ(box.max[2], 99);
  }
}

TEST(Vr_Roi_Rules, WithoutAVolumeOnlyTheSlidersMove) {
  roi::Box box;  // no GPU volume: every size 0
  box.min[0] = 3;
  box.max[0] = 7;
  sculpt_roi::Sliders s;
  s.max[0] = 0.2f;
  EXPECT_EQ(sculpt_roi::Scale_Of(box).n, 0);
  EXPECT_FLOAT_EQ(sculpt_roi::Scale_Of(box).inv, 0.1f);
  EXPECT_EQ(sculpt_roi::Min_Rule(0, 0.6f, &s, &box), sculpt_roi::Slider_Bit(0));
  EXPECT_EQ(sculpt_roi::Max_Rule(0, 0.0f, &s, &box), sculpt_roi::Slider_Bit(1));
  EXPECT_FLOAT_EQ(s.min[0], 0.6f);
  EXPECT_FLOAT_EQ(s.max[0], 0.0f);
  EXPECT_EQ(box.min[0], 3);
  EXPECT_EQ(box.max[0], 7);
  EXPECT_EQ(sculpt_roi::Follow_Box(&s, box), 0u);
  EXPECT_FLOAT_EQ(s.min[0], 0.6f);
}

TEST(Vr_Roi_Rules, SlidersOnEveryVoxelReadBackAsThatVoxel) {
  // 1/100 is not a float: a slider set to 29/100 must not read as 28, or
  // the sliders would be moved back and forth every frame.
  for (std::uint16_t n : {std::uint16_t(100), std::uint16_t(333), std::uint16_t(512), std::uint16_t(1000)}) {
    roi::Box box = Roi_Rules_Box(n, n, n);
    for (int voxel = 0; voxel < n; ++voxel) {
      box.min[0] = std::uint16_t(voxel);
      box.max[0] = std::uint16_t(voxel);
      sculpt_roi::Sliders s;
      (void)sculpt_roi::Follow_Box(&s, box);
      ASSERT_EQ(sculpt_roi::Follow_Box(&s, box), 0u) << n << " " << voxel;
    }
  }
}

TEST(Vr_Roi_Rules, HandlesSitHalfAVoxelOutsideEachFace) {
  roi::Box box = Roi_Rules_Box(64, 32, 16);
  box.min[0] = 10;
  box.max[0] = 20;
  box.min[1] = 4;
  box.max[1] = 8;
  box.min[2] = 0;
  box.max[2] = 15;
  Vector_4 p[sculpt_roi::Handle_Count];
  sculpt_roi::Handle_Points(box, p);
  const float expect[sculpt_roi::Handle_Count][3] = {{9.5f, 6.0f, 7.5f},  {20.5f, 6.0f, 7.5f}, {15.0f, 3.5f, 7.5f},
                                                     {15.0f, 8.5f, 7.5f}, {15.0f, 6.0f, -0.5f}, {15.0f, 6.0f, 15.5f}};
  for (int h = 0; h < sculpt_roi::Handle_Count; ++h) {
    EXPECT_FLOAT_EQ(p[h].x, expect[h][0]) << h;
    EXPECT_FLOAT_EQ(p[h].y, expect[h][1]) << h;
    EXPECT_FLOAT_EQ(p[h].z, expect[h][2]) << h;
  }
  EXPECT_FLOAT_EQ(sculpt_roi::Handle_Radius(sculpt_roi::Scale_Of(box)), 1.0f);
}

TEST(Vr_Roi_Rules, TheVolumeTransformPutsVoxelCentresAtOriginPlusSteps) {
  Matrix_4x4 scene;
  (void)scene.translate(1.0, 2.0, 3.0, COMBINE_REPLACE);
  const Matrix_4x4 m = sculpt_roi::Volume_Transform(scene, {10.0f, 20.0f, 30.0f}, {0.5f, 0.5f, 2.0f});
  const Vector_4 p = Vector_4(4.0f, 6.0f, 1.0f).transform(m);
  EXPECT_FLOAT_EQ(p.x, 1.0f + 10.0f + 2.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f + 20.0f + 3.0f);
  EXPECT_FLOAT_EQ(p.z, 3.0f + 30.0f + 2.0f);
}

TEST(Vr_Roi_Rules, TheRayPicksTheNearestHandleOrNone) {
  roi::Box box = Roi_Rules_Box(64, 64, 64);
  Vector_4 p[sculpt_roi::Handle_Count];
  sculpt_roi::Handle_Points(box, p);
  const float r = sculpt_roi::Handle_Radius(sculpt_roi::Scale_Of(box));
  // Along x through the box's centre: the X min handle comes first.
  sculpt_roi::Handle_Hit hit =
      sculpt_roi::Pick_Handle(p, r, Vector_4(-20.0f, 31.5f, 31.5f), Vector_4(100.0f, 31.5f, 31.5f));
  EXPECT_EQ(hit.handle, 0);
  EXPECT_NEAR(hit.t, (-0.5f - r + 20.0f) / 120.0f, 1e-5f);
  // From the other side: X max.
  hit = sculpt_roi::Pick_Handle(p, r, Vector_4(100.0f, 31.5f, 31.5f), Vector_4(-20.0f, 31.5f, 31.5f));
  EXPECT_EQ(hit.handle, 1);
  // Past every handle.
  hit = sculpt_roi::Pick_Handle(p, r, Vector_4(-20.0f, 0.0f, 0.0f), Vector_4(100.0f, 0.0f, 0.0f));
  EXPECT_EQ(hit.handle, -1);
  // No size yet (radius 0 before the first hit): a ray off the centres
  // meets none.
  hit = sculpt_roi::Pick_Handle(p, 0.0f, Vector_4(-20.0f, 31.6f, 31.5f), Vector_4(100.0f, 31.6f, 31.5f));
  EXPECT_EQ(hit.handle, -1);
}

TEST(Vr_Roi_Rules, DraggingAHandleMovesItsSliderAlongItsAxisInsideTheVolume) {
  struct Case {
    const char* what;
    int handle;
    Vector_4 o, p;
    bool changed;
    int axis;
    bool is_min;
    std::uint16_t voxel;
  };
  // Box 0..99 in a 100^3 volume, centre 49.5. Rays straight down -y meet
  // the plane y = 49.5 for the X and Z handles; a Y handle's ray along z
  // meets z = 49.5.
  const Case cases[] = {
      {"X min down to x 30", 0, Vector_4(30.0f, 200.0f, 10.0f), Vector_4(30.0f, -200.0f, 10.0f), true, 0, true, 30},
      {"X max to x 70", 1, Vector_4(70.0f, 200.0f, 10.0f), Vector_4(70.0f, -200.0f, 10.0f), true, 0, false, 70},
      {"Z min to z 12", 4, Vector_4(10.0f, 200.0f, 12.0f), Vector_4(10.0f, -200.0f, 12.0f), true, 2, true, 12},
      {"Y max along -z meets z = c", 3, Vector_4(5.0f, 60.0f, 300.0f), Vector_4(5.0f, 60.0f, -300.0f), true, 1, false,
       60},
      {"steeply down, almost along the z plane", 0, Vector_4(60.0f, 200.0f, 50.0f), Vector_4(0.0f, -200.0f, 49.6f),
       true, 0, true, 37},
      {"outside the volume", 0, Vector_4(130.0f, 200.0f, 10.0f), Vector_4(130.0f, -200.0f, 10.0f), false, 0, true, 0},
      {"below 0", 0, Vector_4(-3.0f, 200.0f, 10.0f), Vector_4(-3.0f, -200.0f, 10.0f), false, 0, true, 0},
      {"segment short of the plane", 0, Vector_4(30.0f, 200.0f, 10.0f), Vector_4(30.0f, 100.0f, 10.0f), false, 0,
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roi::Box box = Roi_Rules_Box(100, 100, 100);
    sculpt_roi::Sliders s = Roi_Rules_Sliders(box);
    const roi::Box before = box;
    bool changed = !c.changed;
    const unsigned relayout = sculpt_roi::Drag_Handle(c.handle, c.o, c.p, &s, &box, &changed);
    EXPECT_EQ(changed, c.changed);
    if (!c.changed) {
      EXPECT_EQ(relayout, 0u);
      for (int a = 0; a < 3; ++a) EXPECT_TRUE(box.min[a] == before.min[a] && box.max[a] == before.max[a]);
      continue;
    }
    EXPECT_NE(relayout & sculpt_roi::Slider_Bit(c.handle), 0u);
    EXPECT_EQ(c.is_min ? box.min[c.axis] : box.max[c.axis], c.voxel);
  }
}

}  // namespace
