// Philips MR private groups: positions with their sign and origin flags,
// values that give way to standard ones, codes outside their range, the
// image comment written back into the attribute list, and "Philips3D" slices.
#include <string>

#include <gtest/gtest.h>

#include "private_fixture.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace private_philips_mr_tests {

using namespace private_fixture;

class Philips_MR : public Private_Test {};

std::string F32(float v) { return Values<float>({v}); }

TEST_F(Philips_MR, OlderGroupGivesPositionAndParameters) {
  Data_Set d = Image();
  d.el(0x0018, 0x0050, "DS", "3 ");
  d.el(0x0019, 0x0010, "LO", "PHILIPS MR").el(0x0019, 0x0012, "LO", "PHILIPS MR");
  d.el(0x0019, 0x1008, "SL", Values<int32_t>({3}));
  d.el(0x0019, 0x1009, "SL", Values<int32_t>({2}));
  d.el(0x0019, 0x100B, "FL", F32(12.5f)).el(0x0019, 0x100C, "FL", F32(-40));
  d.el(0x0019, 0x100D, "FL", F32(-7.25f)).el(0x0019, 0x100E, "FL", F32(9));
  d.el(0x0019, 0x101A, "FL", F32(30)).el(0x0019, 0x1209, "FL", F32(1.5f));
  d.el(0x0021, 0x0010, "LO", "PHILIPS MR").el(0x0021, 0x1020, "SL", Values<int32_t>({42}));
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_EQ(read.count(), 1);
  const Kest_Image* r = read[0];
  EXPECT_FLOAT_EQ(r->g1.org.x, -12.5f);
  EXPECT_FLOAT_EQ(r->g1.org.y, 7.25f);
  EXPECT_FLOAT_EQ(r->g1.org.z, -40.0f);
  EXPECT_EQ(r->flags & 0xF2u, 0x32u);
  EXPECT_FLOAT_EQ(r->g1.thick.z, 3.0f);  // the standard slice thickness stays
  EXPECT_EQ(r->g3.patient_posture, 2);
  EXPECT_EQ(r->g3.patient_entry, 0);  // code 3 changes nothing ...
  EXPECT_TRUE(read.taken(0x0019, 0x1008));  // ... and is still taken
  EXPECT_FLOAT_EQ(r->g4.mr.flip_angle, 30.0f);
  EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
  EXPECT_EQ(r->g1.image_num, 42);
}

TEST_F(Philips_MR, NewerGroupsAndVolumeSlices) {
  Data_Set d = Image();
  d.el(0x0020, 0x0013, "IS", "5 ");
  d.el(0x2005, 0x0010, "LO", "Philips MR Imaging DD 001 ");
  d.el(0x2005, 0x100A, "SL", Values<int32_t>({9}));
  d.el(0x2005, 0x1011, "LT", "  left knee ");
  d.el(0x3001, 0x0010, "LO", "Philips3D ");
  d.el(0x3001, 0x1001, "SL", Values<int32_t>({12}));
  d.el(0x3001, 0x1003, "FL", F32(0.25f));
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_EQ(read.count(), 1);
  const Kest_Image* r = read[0];
  EXPECT_EQ(r->g1.image_num, 5);  // already not 1: kept
  EXPECT_STREQ(r->g1.image_comment, "left knee");
  const DICOM_List* comment = read.find(0x0020, 0x4000);
  ASSERT_NE(comment, nullptr);
  char** text = NEMA_Value_Str(comment, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text[0], "left knee");
  EXPECT_EQ(r->res_z, 12);
  EXPECT_FLOAT_EQ(r->g1.dim.z, 2.5f);
  EXPECT_TRUE(read.taken(0x3001, 0x1001));
}

TEST_F(Philips_MR, VolumeKeepsTheSlicesItAlreadyHas) {
  Data_Set d = Image();
  d.el(0x0028, 0x0008, "IS", "12");
  d.el(0x3001, 0x0010, "LO", "Philips3D ").el(0x3001, 0x1001, "SL", Values<int32_t>({30}));
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_GE(read.count(), 1);
  EXPECT_EQ(read[0]->res_z * read[0]->res_t, 12);
  EXPECT_TRUE(read.taken(0x3001, 0x1001));
}

}  // namespace private_philips_mr_tests
