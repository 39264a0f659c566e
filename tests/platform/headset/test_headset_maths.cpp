// The eye poses and the eye projection that the headset layer computes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/headset/headset.h"

namespace {

constexpr float Half = 0.70710678f;  // sin and cos of 45 degrees

TEST(HeadsetMaths, EyePosesTurnTheOffsetsWithTheHead) {
  struct Case {
    const char* why;
    Headset_Quat turn;
    Headset_Vector3 offset;
    Headset_Vector3 moved;  // the offset after the head's turn
  };
  const Case cases[] = {
      {"no turn keeps the offset", {0, 0, 0, 1}, {0.032f, 0, 0}, {0.032f, 0, 0}},
      // A quarter turn to the left about y puts the right eye in front of the head's old place.
      {"a quarter turn about y moves x onto the z axis", {0, Half, 0, Half}, {0.032f, 0, 0}, {0, 0, -0.032f}},
      {"the other way round", {0, -Half, 0, Half}, {0.032f, 0, 0}, {0, 0, 0.032f}},
      {"a half turn about y flips x", {0, 1, 0, 0}, {0.032f, 0, 0}, {-0.032f, 0, 0}},
      {"a quarter turn about z moves x onto y", {0, 0, Half, Half}, {0.032f, 0, 0}, {0, 0.032f, 0}},
      {"a quarter turn about x moves y onto z", {Half, 0, 0, Half}, {0, 0.05f, 0}, {0, 0, 0.05f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Headset_Pose head = {c.turn, {1.0f, 1.6f, -2.0f}};
    const Headset_Vector3 offsets[2] = {{-c.offset.x, -c.offset.y, -c.offset.z}, c.offset};
    Headset_Pose eyes[2];
    ovr_CalcEyePoses(head, offsets, eyes);
    EXPECT_NEAR(eyes[1].position.x, 1.0f + c.moved.x, 1e-6);
    EXPECT_NEAR(eyes[1].position.y, 1.6f + c.moved.y, 1e-6);
    EXPECT_NEAR(eyes[1].position.z, -2.0f + c.moved.z, 1e-6);
    EXPECT_NEAR(eyes[0].position.x, 1.0f - c.moved.x, 1e-6);  // the other eye mirrors it
    EXPECT_NEAR(eyes[0].position.z, -2.0f - c.moved.z, 1e-6);
    for (const Headset_Pose& e : eyes) {
      EXPECT_EQ(e.orientation.x, c.turn.x);
      EXPECT_EQ(e.orientation.y, c.turn.y);
      EXPECT_EQ(e.orientation.z, c.turn.z);
      EXPECT_EQ(e.orientation.w, c.turn.w);
    }
  }
}

// (x, y, z, 1) through the 16 values in glMultMatrixf's order: clip x, y, z, w.
void Clip(const float m[16], float x, float y, float z, float out[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

TEST(HeadsetMaths, ProjectionOfSymmetricTangentsHasTheOpenGlDepthTerms) {
  float m[16];
  Headset_Projection({1, 1, 1, 1}, 0.1f, 50.0f, m);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(50.1f / 49.9f), -1, 0, 0, -2 * 50 * 0.1f / 49.9f, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6) << "value " << i;
}

TEST(HeadsetMaths, ProjectionMapsTheEdgesOfTheFieldAndThePlanesToTheClipBox) {
  const Headset_Fov fovs[] = {{1.33f, 1.33f, 1.19f, 1.0f}, {0.5f, 1.5f, 2.0f, 0.25f}, {1, 1, 1, 1}};
  for (const Headset_Fov& f : fovs) {
    SCOPED_TRACE(testing::Message() << "fov " << f.up << " " << f.down << " " << f.left << " " << f.right);
    float m[16], c[4];
    Headset_Projection(f, 0.1f, 50.0f, m);
    const float d = 3.0f;  // any depth in front: the eye looks down -z
    Clip(m, f.right * d, 0, -d, c);
    EXPECT_NEAR(c[0] / c[3], 1.0f, 1e-5);
    Clip(m, -f.left * d, 0, -d, c);
    EXPECT_NEAR(c[0] / c[3], -1.0f, 1e-5);
    Clip(m, 0, f.up * d, -d, c);
    EXPECT_NEAR(c[1] / c[3], 1.0f, 1e-5);
    Clip(m, 0, -f.down * d, -d, c);
    EXPECT_NEAR(c[1] / c[3], -1.0f, 1e-5);
    Clip(m, 0, 0, -0.1f, c);
    EXPECT_NEAR(c[2] / c[3], -1.0f, 1e-5);
    Clip(m, 0, 0, -50.0f, c);
    EXPECT_NEAR(c[2] / c[3], 1.0f, 1e-4);
  }
}

}  // namespace
