// Image orientation: derived directions, tilt, flips, slice-origin
// conventions, the index-to-patient matrix and the slice classification.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/imgconv/record_owner.h"

namespace {

using record_owner::New_Record;
using record_owner::Record;

// The w part is not compared, although on a normal it can carry the lock mark. The text in what
// names the failing case.
void Expect_Vec(const Vector_4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

int Orient(Kest_Image* r) {
  return Image_Orientation(nullptr, r, &r->g1.orient_h, &r->g1.orient_v, &r->g1.normal);
}

TEST(Orientation, GivenVectorsGetTheirNormalUnlessLocked) {
  Record r = New_Record();
  r->g1.orient_h.set(1, 0, 0);
  r->g1.orient_v.set(0, 1, 0);
  EXPECT_EQ(Orient(r.get()), 1);
  Expect_Vec(r->g1.normal, 0, 0, 1, "normal");

  Record locked = New_Record();
  locked->g1.orient_h.set(1, 0, 0);
  locked->g1.orient_v.set(0, 1, 0);
  // A w of 1 on the normal is the lock: the cross product (0, 0, 1) is not written and the normal
  // keeps its zeros.
  locked->g1.normal.w = 1.0f;
  EXPECT_EQ(Orient(locked.get()), 1);
  Expect_Vec(locked->g1.normal, 0, 0, 0, "locked normal");
}

struct Code_Case {
  uint8_t row, col;
  float h[3], v[3];
};

// The row code gives H and the column code V. In the table, 1 and 2 are -x and +x, 3 and 4 are -y
// and +y, 5 and 6 are -z and +z; 0x12 counts as 2 and 0x35 as 5.
TEST(Orientation, DirectionCodes) {
  const Code_Case cases[] = {
      {1, 3, {-1, 0, 0}, {0, -1, 0}}, {2, 4, {1, 0, 0}, {0, 1, 0}},
      {6, 5, {0, 0, 1}, {0, 0, -1}},  {0x12, 0x35, {1, 0, 0}, {0, 0, -1}},  // low four bits
  };
  for (const Code_Case& c : cases) {
    Record r = New_Record();
    r->g1.orient_row = c.row;
    r->g1.orient_col = c.col;
    r->g1.flip = 3;
    EXPECT_EQ(Orient(r.get()), 1);
    Expect_Vec(r->g1.orient_h, c.h[0], c.h[1], c.h[2], "H");
    Expect_Vec(r->g1.orient_v, c.v[0], c.v[1], c.v[2], "V");
    EXPECT_EQ(r->g1.flip, 3) << "codes keep the flip code";
  }
  Record r = New_Record();
  r->g1.orient_row = 2;
  r->g1.orient_col = 5;
  EXPECT_EQ(Orient(r.get()), 1);
  Expect_Vec(r->g1.normal, 0, 1, 0, "N of codes 2 and 5");
}

// The type is a set of bits: 1 axial, 2 sagittal, 4 coronal, 16 scout. With type 0 the largest
// part of the normal chooses the plane. Entry 16 is head first and 32 feet first; postures 1 to 4
// are supine, prone, decubitus left and decubitus right.
struct Type_Case {
  const char* name;
  uint16_t type;
  float normal[3];
  uint8_t entry, posture;
  uint32_t flags;
  float h[3], v[3];
};

TEST(Orientation, SliceTypeDefaults) {
  const Type_Case cases[] = {
      {"axial head first supine", 1, {0, 0, 0}, 16, 1, 0, {1, 0, 0}, {0, 1, 0}},
      {"axial feet first supine", 1, {0, 0, 0}, 32, 1, 0, {-1, 0, 0}, {0, 1, 0}},
      {"axial feet first, head-first flag", 1, {0, 0, 0}, 32, 1, 0x800, {1, 0, 0}, {0, 1, 0}},
      {"axial head first prone", 1, {0, 0, 0}, 16, 2, 0, {-1, 0, 0}, {0, -1, 0}},
      {"axial feet first decubitus left", 1, {0, 0, 0}, 32, 3, 0, {0, -1, 0}, {-1, 0, 0}},
      {"axial by normal z", 0, {0, 0, 0.9f}, 16, 4, 0, {0, -1, 0}, {1, 0, 0}},
      {"coronal by bit", 4, {0, 0, 0}, 16, 1, 0, {-1, 0, 0}, {0, 0, -1}},
      {"coronal prone", 4, {0, 0, 0}, 16, 2, 0, {1, 0, 0}, {0, 0, -1}},
      {"coronal by normal y, dl feet first", 0, {0, -0.85f, 0}, 32, 3, 0, {0, 1, 0}, {0, 0, -1}},
      {"coronal wins over sagittal", 6, {0, 0, 0}, 16, 4, 0, {0, 1, 0}, {0, 0, -1}},
      {"scout alone is sagittal", 16, {0, 0, 0}, 32, 1, 0, {0, 0, -1}, {0, -1, 0}},
      {"sagittal head first dr", 2, {0, 0, 0}, 16, 4, 0, {0, 0, 1}, {-1, 0, 0}},
      {"sagittal by normal x", 0, {0.81f, 0, 0}, 16, 3, 0, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Type_Case& c : cases) {
    Record r = New_Record();
    r->image_type = c.type;
    r->g1.normal.set(c.normal[0], c.normal[1], c.normal[2]);
    r->g3.patient_entry = c.entry;
    r->g3.patient_posture = c.posture;
    r->flags = c.flags;
    r->g1.flip = 1;
    Vector_4 h, v, n;
    // Result 2 reports default directions, against 1 for given vectors or codes. The results go to
    // local vectors, so the record's normal stays the input that the case set.
    EXPECT_EQ(Image_Orientation(nullptr, r.get(), &h, &v, &n), 2) << c.name;
    Expect_Vec(h, c.h[0], c.h[1], c.h[2], c.name);
    Expect_Vec(v, c.v[0], c.v[1], c.v[2], c.name);
    // Defaults clear the flip code, unlike the direction codes above, which keep it.
    EXPECT_EQ(r->g1.flip, 0) << c.name;
  }
}

TEST(Orientation, ConfiguredDefaults) {
  Record r = New_Record();
  EXPECT_EQ(Orient(r.get()), 2);
  Expect_Vec(r->g1.orient_h, 1, 0, 0, "H");
  Expect_Vec(r->g1.orient_v, 0, 1, 0, "V");

  // The setting is global, so it is put back at the end. The checks in between are EXPECTs, which
  // do not return; a failing ASSERT there would leave it at 0 for later tests.
  const uint8_t saved = Config_Label_Horiz;
  Config_Label_Horiz = 0;
  Record off = New_Record();
  EXPECT_EQ(Orient(off.get()), 1);
  Expect_Vec(off->g1.orient_h, 0, 0, 0, "H stays zero");
  Expect_Vec(off->g1.normal, 0, 0, 0, "N stays zero");
  Config_Label_Horiz = saved;
}

TEST(Orientation, GantryTilt) {
  Record slew = New_Record();
  slew->g1.orient_row = 2;
  slew->g1.orient_col = 4;
  slew->g4.gantry_slew = 15.0f;
  EXPECT_EQ(Orient(slew.get()), 1);
  Expect_Vec(slew->g1.orient_v, 0, 1, 0, "a slew alone does not turn");

  Record tilt = New_Record();
  tilt->g1.orient_row = 2;
  tilt->g1.orient_col = 4;
  tilt->g4.gantry_tilt = 30.0f;
  EXPECT_EQ(Orient(tilt.get()), 1);
  Expect_Vec(tilt->g1.orient_h, 1, 0, 0, "H is the axis");
  const Vector_4& v = tilt->g1.orient_v;
  // A turn of 30 degrees about x leaves V at (0, 0.866, 0.5) apart from the signs, which are not
  // checked. The last check, a dot product, asks that V and N stay at right angles.
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(v.y), std::cos(30.0 * 0.017453292), 1e-5);
  EXPECT_NEAR(std::fabs(v.z), std::sin(30.0 * 0.017453292), 1e-5);
  EXPECT_NEAR(v * tilt->g1.normal, 0.0f, 1e-5f);
}

TEST(Orientation, PositionAlongNormal) {
  Vector_4 p(1, 2, 3), n(0, 0, 2), zero;
  // The dot product is divided by the squared length of n: 6 / 4 = 1.5. With a unit normal it is
  // the plain distance along it.
  EXPECT_FLOAT_EQ(Image_Org_2_Pos_d(&p, &n), 1.5f);
  EXPECT_EQ(Image_Org_2_Pos_d(&p, &zero), 0.0f);  // no division by zero
  EXPECT_EQ(Image_Org_2_Pos_d(nullptr, &n), 0.0f);
}

// The normal is left for Kest_Image_Header_Orient to derive, and a test that needs a slice spacing
// sets dim.z itself.
Record Orientation_Axial(uint16_t res_x, uint16_t res_y, float dx, float dy) {
  Record r = New_Record();
  r->res_x = res_x;
  r->res_y = res_y;
  r->g1.orient_h.set(1, 0, 0);
  r->g1.orient_v.set(0, 1, 0);
  r->g1.dim.x = dx;
  r->g1.dim.y = dy;
  r->g1.org.set(0, 0, 0);
  return r;
}

TEST(Orientation, FlipsNegateOriginAndDirections) {
  Record r = Orientation_Axial(4, 4, 1, 1);
  r->g1.org.set(1, 2, 3);
  r->g1.flip = 1;
  r->flags = Image_Flag_Flip_Z;
  EXPECT_EQ(Kest_Image_Header_Orient(nullptr, r.get()), 1);
  Expect_Vec(r->g1.org, -1, -2, -3, "org");
  Expect_Vec(r->g1.orient_h, -1, 0, 0, "H");
  Expect_Vec(r->g1.orient_v, 0, -1, 0, "V");
  // Both directions are negated and the two signs cancel in the cross product, so N still points
  // along +z. The flip code and the flag are set together, so the test shows only their joint
  // effect.
  Expect_Vec(r->g1.normal, 0, 0, 1, "N = H x V");
}

TEST(Orientation, CentreOfTheRow) {
  // The shift is (res / 2 - 0.5) x dx with an integer division: 512 gives 255.5 x 0.5 = 127.75 and
  // 511 gives 254.5 x 0.5 = 127.25.
  for (auto [res, shift] : {std::pair<uint16_t, float>{512, 127.75f}, {511, 127.25f}}) {
    Record r = Orientation_Axial(res, 8, 0.5f, 1.0f);
    r->flags = SLICE_ORG_CENTER_HORIZ;
    EXPECT_EQ(Kest_Image_Header_Orient(nullptr, r.get()), 1);
    Expect_Vec(r->g1.org, -shift, 0, 0, "centre of row");
  }
}

TEST(Orientation, BottomMovesPerImagePositionsByTheRowShiftOnly) {
  Record r = Orientation_Axial(4, 8, 1.0f, 0.5f);
  r->res_z = 10;
  r->g1.dim.z = 2.0f;
  r->g1.org_vect = static_cast<Vector_4*>(std::calloc(10, sizeof(Vector_4)));
  r->flags = SLICE_ORG_BOT;
  EXPECT_EQ(Kest_Image_Header_Orient(nullptr, r.get()), 1);
  // The row shift is (8 - 1) x 0.5 = 3.5 along V and the slice shift (10 - 1) x 2 = 18 along N.
  // The entries start at zero, so what they hold afterwards is the shift they received.
  Expect_Vec(r->g1.org, 0, -3.5f, -18.0f, "org: V shift and 18 x N");
  for (int i = 0; i < 10; ++i) Expect_Vec(r->g1.org_vect[i], 0, -3.5f, 0, "entry: V shift only");
}

TEST(Orientation, UnsetSpacingLeavesOriginAndTracesNothing) {
  testkit::Capture_Sink sink;
  const int8_t trace = Flag_Trace;
  Flag_Trace = 19;
  Record r = Orientation_Axial(512, 512, Kest_Unset, 1.0f);
  r->g1.org.set(5, 6, 7);
  r->flags = SLICE_ORG_CENTER_HORIZ | SLICE_ORG_RIGHT;
  EXPECT_EQ(Kest_Image_Header_Orient(nullptr, r.get()), 1);
  Flag_Trace = trace;
  Expect_Vec(r->g1.org, 5, 6, 7, "unchanged");
  EXPECT_FALSE(sink.contains(13, "SLICE_ORG"));
  // This shows that tracing was on; without it the absence of the SLICE_ORG text would prove
  // nothing.
  EXPECT_TRUE(sink.contains(13, "in Image_Header_Orient()"));
}

TEST(Orientation, MatrixMapsVoxelsToPatient) {
  Record r = Orientation_Axial(4, 4, 0.5f, 0.25f);
  r->g1.orient_h.set(0, 1, 0);
  r->g1.orient_v.set(0, 0, -1);
  r->g1.dim.z = 3.0f;
  r->g1.org.set(10, 20, 30);
  EXPECT_EQ(Kest_Image_Header_Orient(nullptr, r.get()), 1);
  // N = (0,1,0) x (0,0,-1) = (-1, 0, 0).
  const Vector_4 voxel(2, 4, 1, 1);
  // The voxel is a row vector on the left, and its w of 1 adds the origin row: (10, 20, 30) + 2 x
  // 0.5 x H + 4 x 0.25 x V + 1 x 3 x N = (7, 21, 29).
  const Vector_4 p = voxel * r->g1.matrix;
  Expect_Vec(p, 10 - 3.0f, 20 + 1.0f, 30 - 1.0f, "voxel (2,4,1)");
  const Vector_4 back = p * r->g1.matrix_inv;
  Expect_Vec(back, 2, 4, 1, "inverse");
  EXPECT_FLOAT_EQ(r->g1.pos_d, -10.0f);
}

struct Class_Case {
  uint16_t modality;
  float v[3];
  uint16_t expected;
};

TEST(Orientation, ClassifiesUntypedCtAndMr) {
  // About 0.312, which makes V a unit vector.
  const float c = std::sqrt(1.0f - 0.95f * 0.95f);
  // H = (1,0,0); V chosen so that N = H x V has |N.y| = 0.95.
  const Class_Case cases[] = {
      {0x4354, {0, c, 0.95f}, 20}, {0x4D52, {0, c, 0.95f}, 4}, {0x5054, {0, c, 0.95f}, 0},
      {0x4354, {0, 1, 0}, 1},      {0x4D52, {0, 1, 0}, 1},     {0x4354, {0, 0.7f, 0.7f}, 8},
  };
  // The expected values use the slice type bits: 20 is scout and coronal, and the 18 further down
  // is scout and sagittal. The 8 is for a normal of (0, -0.7, 0.7), which no single axis
  // dominates.
  for (const Class_Case& k : cases) {
    Record r = Orientation_Axial(4, 4, 1, 1);
    r->modality = k.modality;
    r->g1.orient_v.set(k.v[0], k.v[1], k.v[2]);
    EXPECT_EQ(Kest_Image_Header_Orient(nullptr, r.get()), 1);
    EXPECT_EQ(r->image_type, k.expected) << std::hex << k.modality;
  }
  Record sagittal = Orientation_Axial(4, 4, 1, 1);
  sagittal->modality = 0x4354;
  sagittal->g1.orient_h.set(0, 1, 0);
  sagittal->g1.orient_v.set(0, 0, -1);
  EXPECT_EQ(Kest_Image_Header_Orient(nullptr, sagittal.get()), 1);
  EXPECT_EQ(sagittal->image_type, 18);
}

}  // namespace
