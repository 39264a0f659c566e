// The 2D root: voxel reads and writes on the record, and the conversions
// between record pixels and patient coordinates (straight and curved).
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/root_2d.h"
#include "model_world.h"

namespace {

using coretest::Make_Record;

struct Record_Holder {
  explicit Record_Holder(Kest_Image* r) : record(r) {}
  ~Record_Holder() { Kest_Image_Header_Free(nullptr, record); }
  Kest_Image* record;
};

void Expect_Near(const Point_4D& p, float x, float y, float z, float tolerance = 1e-4f) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(Root2D, GreyReadTruncatesAndAnswersMissingOutside) {
  Record_Holder h(Make_Record(4, 3));
  Vector_4 inside(-0.5f, 1.0f, 0.0f, 0.0f);  // truncates to column 0
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, h.record, &inside), 4.0f);  // voxel (0, 1) holds 4
  Vector_4 past(4.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, h.record, &past), GLI_MISSING);
  Vector_4 huge(1e9f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, h.record, &huge), GLI_MISSING);
  Vector_4 nan(std::nanf(""), 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, h.record, &nan), GLI_MISSING);
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, nullptr, &inside), GLI_MISSING);
}

TEST(Root2D, FillValueIsMissingFor16BitOnly) {
  Record_Holder wide(Make_Record(2, 2, 1, 1, 4));
  wide.record->g2.pix_fill = 3;
  Record_Holder narrow(Make_Record(2, 2, 1, 1, 2));
  narrow.record->g2.pix_fill = 3;
  Vector_4 p(1.0f, 1.0f, 0.0f, 0.0f);  // voxel 3
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, wide.record, &p), GLI_MISSING);
  EXPECT_EQ(Class_Root_GLI_Get(nullptr, narrow.record, &p), 3.0f);
}

TEST(Root2D, LabelWriteMarksRecordAndSkipsSameLabel) {
  Record_Holder h(Make_Record(3, 3));
  Vector_4 p(2.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Root_TAG_Set(nullptr, h.record, &p, 7), 1);
  EXPECT_EQ(h.record->data_TAG[5], 7);
  EXPECT_EQ(h.record->flags & 0x6000000u, 0x6000000u);
  EXPECT_EQ(Class_Root_TAG_Get(nullptr, h.record, &p), 7);
  h.record->flags = 0;
  EXPECT_EQ(Class_Root_TAG_Set(nullptr, h.record, &p, 7), 0);
  EXPECT_EQ(h.record->flags, 0u);
  Vector_4 out(3.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Root_TAG_Set(nullptr, h.record, &out, 1), 0);
  EXPECT_EQ(Class_Root_TAG_Get(nullptr, h.record, &out), 0);
}

TEST(Root2D, ResolutionIgnoresThePoint) {
  Record_Holder h(Make_Record(7, 5));
  Vorlan_2D_Root root;
  const Point_2D res = root.Metrics_Get_Res(1, &root, &h.record, Point_2D(SPACE_FRAME, 100.0f, -3.0f));
  EXPECT_EQ(res.tag, SPACE_FRAME);
  EXPECT_EQ(res.x, 7.0f);
  EXPECT_EQ(res.y, 5.0f);
}

TEST(Root2D, IdentityGeometryShiftsHalfAPixel) {
  Record_Holder h(Make_Record(4, 4));
  Vorlan_2D_Root root;
  const Point_4D org = root.Metrics_Get_Org(1, &root, &h.record, Point_4D(SPACE_FRAME, 0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(org.tag, SPACE_PATIENT);
  Expect_Near(org, -0.5f, -0.5f, 0.0f);
  const Point_4D back = root.Metrics_Get_Frm(1, &root, &h.record, org);
  EXPECT_EQ(back.tag, SPACE_FRAME);
  Expect_Near(back, 0.0f, 0.0f, 0.0f);
}

TEST(Root2D, MatrixWithWOfTwoHalvesTheResult) {
  Record_Holder h(Make_Record(4, 4));
  h.record->g1.matrix[3][3] = 2.0;
  h.record->g1.dim = Vector_4(0.0f, 0.0f, 1.0f, 1.0f);  // no half-pixel shift
  const Point_4D org = Record_Pixel_2_Org(h.record, Point_4D(SPACE_FRAME, 4.0f, 6.0f, 2.0f, 0.0f));
  Expect_Near(org, 2.0f, 3.0f, 1.0f);
}

TEST(Root2D, TimeComesFromImageThenSeriesTime) {
  Record_Holder h(Make_Record(2, 2));
  ASSERT_EQ(Make_Kest_Time(&h.record->g1.series_time, 1, 0, 0), 1);
  EXPECT_NEAR(Record_Pixel_2_Org(h.record, Point_4D(SPACE_FRAME)).t, 3600.0f, 0.01f);
  ASSERT_EQ(Make_Kest_Time(&h.record->g1.image_time, 0, 2, 0), 1);
  EXPECT_NEAR(Record_Pixel_2_Org(h.record, Point_4D(SPACE_FRAME)).t, 120.0f, 0.01f);
}

TEST(Root2D, FileShiftMovesAlongTheNormal) {
  coretest::Model_World world;
  Kest_Image* r = Make_Record(2, 2);
  Vorlan_2D_File* file = world.Open("shifted.dcm", coretest::Make_List({r}));
  file->Record_Shift[0] = 2.5f;
  const Point_4D org = Record_Pixel_2_Org(r, Point_4D(SPACE_FRAME, 0.5f, 0.5f, 1.0f, 0.0f));
  Expect_Near(org, 0.0f, 0.0f, 3.5f);
  Expect_Near(Record_Org_2_Pixel(r, org), 0.5f, 0.5f, 1.0f);
  // The file that lists the record is found once, and the shift is read
  // again every time: a new offset, another file in the record's old place,
  // and fewer files all count at once.
  const Point_4D p(SPACE_FRAME, 0.5f, 0.5f, 1.0f, 0.0f);
  file->Record_Shift[0] = -1.0f;
  Expect_Near(Record_Pixel_2_Org(r, p), 0.0f, 0.0f, 0.0f);
  Kest_Image* other = Make_Record(2, 2);
  Vorlan_2D_File* second = world.Open("second.dcm", coretest::Make_List({other}));
  second->Record_Shift[0] = 4.0f;
  Expect_Near(Record_Pixel_2_Org(other, p), 0.0f, 0.0f, 5.0f);
  Expect_Near(Record_Pixel_2_Org(r, p), 0.0f, 0.0f, 0.0f);
  std::swap(world.files[0], world.files[1]);
  Expect_Near(Record_Pixel_2_Org(r, p), 0.0f, 0.0f, 0.0f);
  Expect_Near(Record_Pixel_2_Org(other, p), 0.0f, 0.0f, 5.0f);
  world.file_nb = 1;  // the first file's record is no longer listed
  Expect_Near(Record_Pixel_2_Org(r, p), 0.0f, 0.0f, 1.0f);
  world.file_nb = 2;
}

// The curved mappings invert each other for the codes a fan geometry uses:
// x carries the angle, y the radius, z the shift along z.
TEST(Root2D, CurvedMappingsRoundTrip) {
  const std::uint16_t kind = 0x4 | (5 << 4) | (4 << 8) | (0 << 12);
  const float radius = 10.0f;
  const Point_4D curved(SPACE_PATIENT, 60.0f, 20.0f, -3.0f, 0.0f);
  const Point_4D flat = Curved_2_Cartesian(kind, radius, curved);
  const double a = 60.0 * 0.017453292;
  EXPECT_NEAR(flat.x, std::cos(a) * 20.0, 1e-3);
  EXPECT_NEAR(flat.y, std::sin(a) * 20.0 + radius, 1e-3);
  EXPECT_NEAR(flat.z, -3.0f, 1e-4);
  Expect_Near(Cartesian_2_Curved(kind, radius, flat), 60.0f, 20.0f, -3.0f, 1e-3f);
}

TEST(Root2D, CurvedDefaultsAndUnusedCodes) {
  // Codes 3 and 7 carry nothing: alpha 90 degrees, radius 0, so x' = a = 0.
  const std::uint16_t kind = 0x8 | (3 << 4) | (7 << 8) | (7 << 12);
  const Point_4D flat = Curved_2_Cartesian(kind, 5.0f, Point_4D(SPACE_PATIENT, 1.0f, 2.0f, 3.0f, 4.0f));
  Expect_Near(flat, 0.0f, 5.0f, 0.0f);
  EXPECT_EQ(flat.t, 4.0f);
  const Point_4D back = Cartesian_2_Curved(kind, 5.0f, Point_4D(SPACE_PATIENT, 1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(back.x, 4.0f);  // code 3 on x: the old t
  EXPECT_EQ(back.y, 0.0f);  // code 7: 0
  EXPECT_EQ(back.t, 0.0f);
}

TEST(Root2D, CurvedRecordRoundTripsThroughTheRoot) {
  Record_Holder h(Make_Record(16, 16));
  h.record->g1.flip = 0x4 | (5 << 4) | (4 << 8) | (0 << 12);
  h.record->g1.origin_v = 30.0f;
  // Pixel x is the angle (2 degrees a pixel from 40), y the depth (0.5 mm a pixel).
  Matrix_4x4& m = h.record->g1.matrix;
  m.init();
  m[0][0] = 2.0;
  m[3][0] = 40.0;
  m[1][1] = 0.5;
  h.record->g1.matrix_inv = !m;
  h.record->g1.dim = Vector_4(2.0f, 0.5f, 1.0f, 1.0f);
  const Point_4D p(SPACE_FRAME, 5.0f, 9.0f, 0.0f, 0.0f);
  const Point_4D org = Record_Pixel_2_Org(h.record, p);
  const Point_4D back = Record_Org_2_Pixel(h.record, org);
  Expect_Near(back, 5.0f, 9.0f, 0.0f, 1e-3f);
}

}  // namespace
