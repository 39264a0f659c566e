// Ray picks of the measuring shapes, without a GL context: a table of rays
// against each shape with the parameter they must give (0 at the ray's
// start, 1 at its far point; 2^39 for a miss), and the unit meshes the
// spheres and cylinders are drawn from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

struct Pick_Case {
  const char* why;
  Vector_4 o, d;
  float expected;  // Vr_Measure_Miss for none
};

void Expect_Pick(const Pick_Case& c, float got) {
  if (c.expected >= Vr_Measure_Miss)
    EXPECT_EQ(got, Vr_Measure_Miss) << c.why;
  else
    EXPECT_NEAR(got, c.expected, 1e-5f) << c.why;
}

TEST(MeasurePick, BoxSlabs) {
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  const float reversed[6] = {1, -1, 1, -1, 1, -1};
  const Pick_Case cases[] = {
      {"from the front", {0, 0, 5}, {0, 0, -1}, 4.0f},
      {"start inside: the entry lies behind it", {0, 0, 0}, {0, 0, 1}, -1.0f},
      {"parallel to the x slab and outside it", {2, 0, 5}, {0, 0, -1}, Vr_Measure_Miss},
      {"box behind the start", {0, 0, 5}, {0, 0, 1}, Vr_Measure_Miss},
      {"slanted through two slabs", {-3, 0, 3}, {1, 0, -1}, 2.0f},
      {"slanted past a corner", {-3, 0, 3}, {1, 0, 1}, Vr_Measure_Miss},
  };
  for (const auto& c : cases) {
    Expect_Pick(c, VR_Measure_Box_Hit(box, c.o, c.d));
    Expect_Pick(c, VR_Measure_Box_Hit(reversed, c.o, c.d));
  }
}

TEST(MeasurePick, SphereRoots) {
  const Vector_4 centre(0, 0, 0);
  const Pick_Case cases[] = {
      {"from the front: the near root", {0, 0, 5}, {0, 0, -1}, 4.0f},
      {"behind the start: both roots negative", {0, 0, 5}, {0, 0, 1}, Vr_Measure_Miss},
      {"start inside: the positive root", {0, 0, 0}, {0, 0, 2}, 0.5f},
      {"passing beside it", {2, 0, 5}, {0, 0, -1}, Vr_Measure_Miss},
      {"a ray of no length", {0, 0, 5}, {0, 0, 0}, Vr_Measure_Miss},
  };
  for (const auto& c : cases) Expect_Pick(c, VR_Measure_Sphere_Hit(&centre, 1.0f, c.o, c.d));
}

TEST(MeasurePick, PrismAndArrowHead) {
  // An arrow head as the distance draws it: tip at the origin, 20 mm long,
  // 16 mm wide, 6 mm thick.
  Vector_4 p[6] = {{0, 0, 0.003f},     {0.02f, 0.008f, 0.003f},  {0.02f, -0.008f, 0.003f},
                   {0, 0, -0.003f},    {0.02f, 0.008f, -0.003f}, {0.02f, -0.008f, -0.003f}};
  Vector_4* corners[6] = {&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]};
  const Pick_Case cases[] = {
      {"face on: the front end", {0.015f, 0, 1}, {0, 0, -1}, 0.997f},
      {"edge on: the ends are parallel, the slanted side is hit", {-1, 0.002f, 0}, {1, 0, 0}, 1.005f},
      {"edge on from behind: the flat base", {1, 0, 0}, {-1, 0, 0}, 0.98f},
      {"inside the bounding box, beside the wedge", {0.002f, 0.007f, 1}, {0, 0, -1}, Vr_Measure_Miss},
      {"outside the bounding box", {0.05f, 0, 1}, {0, 0, -1}, Vr_Measure_Miss},
  };
  for (const auto& c : cases) {
    Expect_Pick(c, VR_Measure_Prism_Hit(corners, c.o, c.d));
    Expect_Pick(c, VR_Measure_Arrow_Hit(corners, c.o, c.d));
  }
}

TEST(MeasurePick, GrabHandleAndCylinder) {
  const Vector_4 centre(0, 0, 0);
  const float r = Vr_Measure_Grab_Radius, l = Vr_Measure_Grab_Length;
  const float cap = 1.0f - std::sqrt(r * r - 0.004f * 0.004f);
  const Pick_Case grab[] = {
      {"the body", {0, 0, 1}, {0, 0, -1}, 1.0f - r},
      {"the right rounded end, past the body's length", {0.016f, 0, 1}, {0, 0, -1}, cap},
      {"the left rounded end", {-0.016f, 0, 1}, {0, 0, -1}, cap},
      {"beyond both ends", {0.019f, 0, 1}, {0, 0, -1}, Vr_Measure_Miss},
  };
  for (const auto& c : grab) Expect_Pick(c, VR_Measure_Grab_Hit(&centre, r, l, c.o, c.d));
  // The cylinder is picked as its box, whatever part of it was drawn.
  const Pick_Case cylinder[] = {
      {"a corner of its box", {0.011f, 0.0059f, 1}, {0, 0, -1}, 1.0f - r},
      {"past its length", {0.013f, 0, 1}, {0, 0, -1}, Vr_Measure_Miss},
  };
  for (const auto& c : cylinder) Expect_Pick(c, VR_Measure_Cylinder_Hit(&centre, r, l, c.o, c.d));
}

TEST(MeasurePick, MeshLevels) {
  std::vector<float> out(384 * 3);
  // level, corners, lowest x, y and z the level may reach
  const struct {
    int level, corners;
    float min_x, min_y, min_z;
  } spheres[] = {{0, 384, -1, -1, -1}, {1, 192, -1, -1, 0}, {2, 96, -1, 0, 0}, {3, 48, 0, 0, 0}, {4, 0, 0, 0, 0}};
  for (const auto& s : spheres) {
    ASSERT_EQ(VR_Measure_Sphere_Mesh(s.level, out.data()), s.corners) << "sphere level " << s.level;
    for (int i = 0; i < s.corners; ++i) {
      const float* v = &out[3 * i];
      EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-5f);
      EXPECT_GE(v[0], s.min_x - 1e-6f) << "level " << s.level;
      EXPECT_GE(v[1], s.min_y - 1e-6f) << "level " << s.level;
      EXPECT_GE(v[2], s.min_z - 1e-6f) << "level " << s.level;
    }
  }
  const int cylinders[] = {64, 32, 16, 0};
  for (int level = 0; level < 4; ++level) {
    ASSERT_EQ(VR_Measure_Cylinder_Mesh(level, out.data()), cylinders[level]) << "cylinder level " << level;
    for (int i = 0; i < cylinders[level]; ++i) {
      EXPECT_NEAR(std::fabs(out[3 * i]), 0.5f, 1e-6f);
      EXPECT_NEAR(std::hypot(out[3 * i + 1], out[3 * i + 2]), 1.0f, 1e-5f);
      // Partial levels keep to the upper half and then the first quarter.
      if (level >= 1) {
        EXPECT_GE(out[3 * i + 2], -1e-6f);
      }
      if (level == 2) {
        EXPECT_GE(out[3 * i + 1], -1e-6f);
      }
    }
  }
}

}  // namespace
