// The geometry check of newly opened image files, called directly: the check
// is built into this program, so its once-per-run warnings can be reset and
// its pop-up watched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/model/critical_region.h"
#include "core/model/file_2d.h"
#include "core/model/iterators.h"
#include "imgconv/core/image_record.h"
#include "plugins/system/system_load/read_geometry.cpp"
#include "tests/testkit/capture_sink.h"

namespace {

// Global because the pop-up hook is a plain function pointer, which can't carry a reference to the
// fixture. SetUp empties it for each test.
std::vector<std::string> g_popups;

// Joins the three texts with bars, so that one string comparison covers title, caption and
// message. The two numbers are ignored.
int Record_Popup(const char* title, const char* caption, const char* text, short, short) {
  g_popups.push_back(std::string(title) + "|" + caption + "|" + text);
  return 0;
}

// A record whose geometry is complete except for what a test removes:
// orientation known, 0.5 mm square pixels, 2 mm slices, axial directions,
// origin (10, 20, 30).
Kest_Image* Complete_Record() {
  // Tests start from this record and take away what they need missing, so each doubt that is
  // reported can be traced to that one change.
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->flags = Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->g1.dim = Vector_4(0.5f, 0.5f, 2.0f, 0.0f);
  r->g1.thick = Vector_4(0.5f, 0.5f, 2.0f, 0.0f);
  r->g1.orient_h = Vector_4(1, 0, 0);
  r->g1.orient_v = Vector_4(0, 1, 0);
  r->g1.normal = Vector_4(0, 0, 1);
  r->g1.org = Vector_4(10, 20, 30);
  return r;
}

// A record without pixel size.
Kest_Image* Sizeless_Record() {
  Kest_Image* r = Complete_Record();
  // Only the size within the image is removed. The slice values stay at 2 mm, so the pixel size is
  // the only doubt, bit 0x8.
  r->g1.dim.x = r->g1.dim.y = Kest_Unset;
  r->g1.thick.x = r->g1.thick.y = Kest_Unset;
  return r;
}

// Each test builds files from records, runs Read_Check_Geometry on them and looks at three
// results: the changed records, the doubt bits in the low four bits of Class_A, and the pop-ups
// caught by Record_Popup.
class Geometry_Check : public ::testing::Test {
 protected:
  void SetUp() override {
    Access_Create();
    Iterator_Create();
    // The check shows a given warning once per run. Without the reset, a test would miss its
    // pop-up if an earlier one had already caused it.
    Read_Geometry_Reported_Reset();
    Read_Geometry_Popup_Set(Record_Popup);
    g_popups.clear();
  }
  void TearDown() override {
    // The files go first, while the access and iterator services still exist; those are then taken
    // down in the reverse order of their creation.
    for (Vorlan_2D_File* f : files_) delete f;
    Read_Geometry_Popup_Set(nullptr);
    Iterator_Cleanup();
    Access_Cleanup();
  }

  Vorlan_2D_File* File(std::vector<Kest_Image*> records) {
    // One slot more than there are records: calloc leaves it null, which marks the end of the
    // list.
    auto** list = static_cast<Kest_Image**>(std::calloc(records.size() + 1, sizeof(Kest_Image*)));
    for (std::size_t i = 0; i < records.size(); ++i) list[i] = records[i];
    files_.push_back(new Vorlan_2D_File("/data/x.dcm", list));
    return files_.back();
  }

  testkit::Capture_Sink sink_;
  std::vector<Vorlan_2D_File*> files_;
};

// Pixel size is the detector spacing scaled back to the patient: 1000 / 1200 * 0.2 = 0.166667.
Kest_Image* Projection(float sod, float sid, float spacing) {
  Kest_Image* r = Sizeless_Record();
  r->g4.distance_source_patient = sod;
  r->g4.distance_source_detector = sid;
  r->g4.cr.imager_spacing[0] = r->g4.cr.imager_spacing[1] = spacing;
  return r;
}

TEST_F(Geometry_Check, SourceDistancesGiveThePixelSizeAndWarnOnlyOnce) {
  Vorlan_2D_File* first = File({Projection(1000, 1200, 0.2f)});
  ASSERT_EQ(Read_Check_Geometry(first, nullptr), 1);
  const Kest_Image& r = *first->Records[0];
  EXPECT_NEAR(r.g1.dim.x, 0.166667f, 1e-5);
  EXPECT_NEAR(r.g1.dim.y, 0.166667f, 1e-5);
  EXPECT_NEAR(r.g1.thick.x, 0.166667f, 1e-5);
  EXPECT_NEAR(r.g1.thick.y, 0.166667f, 1e-5);
  ASSERT_EQ(g_popups.size(), 1u);
  EXPECT_EQ(g_popups[0],
            "Warning|Invalid Values|- Pixel dimensions are estimated based\n"
            "  on the source/patient/detector geom.\nComputed values may be wrong.");
  EXPECT_EQ(first->Class_A_Get() & 0xF, 0x8);

  // The same doubt in a second file: marked, not shown again.
  Vorlan_2D_File* second = File({Projection(1000, 1200, 0.2f)});
  // The second file still gets its estimate and its mark; only the pop-up is left out.
  ASSERT_EQ(Read_Check_Geometry(second, nullptr), 1);
  EXPECT_EQ(g_popups.size(), 1u);
  EXPECT_EQ(second->Class_A_Get() & 0xF, 0x8);
  EXPECT_NEAR(second->Records[0]->g1.dim.x, 0.166667f, 1e-5);
}

// The table-height variant: B = (height − object) / cos(angle), factor =
// (source distance − B) / SID.
struct Pixel_Case {
  const char* why;
  float aspect, table_height, object, source_h, source_v, angle;
  float width, height;
  std::uint16_t bits;  // Class_A
};

TEST_F(Geometry_Check, PixelSizeEstimateAndFallbacks) {
  // With table height 100, object 20 and no angle, B is 80: the width is (1080 - 80) / 1200 * 0.2
  // = 0.166667 and the height (980 - 80) / 1200 * 0.15 = 0.1125. At 60 degrees the cosine is 0.5
  // and B is 160, which gives 920 and 820. Where no estimate is possible, the width is 1 and the
  // height is the pixel aspect.
  const Pixel_Case cases[] = {
      {"nothing known", 1.0f, Kest_Unset, 0, 0, 0, 0, 1.0f, 1.0f, 0x8},
      {"nothing known, aspect 1.2", 1.2f, Kest_Unset, 0, 0, 0, 0, 1.0f, 1.2f, 0x8},
      {"aspect 0 counts as 1", 0.0f, Kest_Unset, 0, 0, 0, 0, 1.0f, 1.0f, 0x8},
      {"table height, no angle", 1.0f, 100, 20, 1080, 980, 0, 1000.f / 1200 * 0.2f, 900.f / 1200 * 0.15f, 0x8},
      {"table height, 60 degrees", 1.0f, 100, 20, 1080, 980, 60, 920.f / 1200 * 0.2f, 820.f / 1200 * 0.15f, 0x8},
      // cos 90° is 0: no usable estimate, so the fallback
      {"beam at 90 degrees", 1.3f, 100, 20, 1080, 980, 90, 1.0f, 1.3f, 0x8},
      {"table height unset", 1.0f, Kest_Unset, 20, 1080, 980, 0, 1.0f, 1.0f, 0x8},
  };
  for (const Pixel_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Kest_Image* r = Sizeless_Record();
    r->g4.pixel_aspect = c.aspect;
    // The source-to-patient distance is not set in these records, so the estimate depends on the
    // table height.
    r->g4.distance_source_detector = 1200;
    r->g4.cr.imager_spacing[0] = 0.2f;
    r->g4.cr.imager_spacing[1] = 0.15f;
    r->g4.table_height = c.table_height;
    r->g4.cr.values[0] = c.object;
    r->g4.cr.values[1] = c.source_h;
    r->g4.cr.values[2] = c.source_v;
    r->g4.cr.values[3] = c.angle;
    Vorlan_2D_File* file = File({r});
    ASSERT_EQ(Read_Check_Geometry(file, nullptr), 1);
    EXPECT_NEAR(r->g1.dim.x, c.width, 1e-5);
    EXPECT_NEAR(r->g1.dim.y, c.height, 1e-5);
    // Compared exactly, because the thickness must be the same value as the pixel size, not a
    // second result close to it.
    EXPECT_EQ(r->g1.thick.x, r->g1.dim.x);
    EXPECT_EQ(r->g1.thick.y, r->g1.dim.y);
    EXPECT_EQ(file->Class_A_Get() & 0xF, c.bits);
  }
}

TEST_F(Geometry_Check, MissingPixelSizeRebuildsTheMatrixAndItsInverse) {
  Kest_Image* r = Sizeless_Record();
  r->g4.pixel_aspect = 1.5f;
  Vorlan_2D_File* file = File({r});
  ASSERT_EQ(Read_Check_Geometry(file, nullptr), 1);
  const Matrix_4x4& m = r->g1.matrix;
  // The first three rows are the axis directions times the sizes: width 1, height 1.5 from the
  // aspect, slice 2. The last row is the origin.
  const double expected[4][4] = {{1, 0, 0, 0}, {0, 1.5, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-9) << i << "," << j;
  // The inverse has to be rebuilt together with the matrix; an old one would not give the identity
  // here.
  const Matrix_4x4 product = m * r->g1.matrix_inv;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-6);

  // An origin that is not fully known stays out of the matrix.
  Kest_Image* partial = Sizeless_Record();
  partial->g1.org.y = Kest_Unset;
  ASSERT_EQ(Read_Check_Geometry(File({partial}), nullptr), 1);
  // One unknown coordinate drops the whole origin: x is known to be 10, yet its place in the
  // matrix stays 0.
  EXPECT_EQ(partial->g1.matrix[3][0], 0.0);
  EXPECT_EQ(partial->g1.matrix[3][3], 1.0);
}

TEST_F(Geometry_Check, EachDoubtIsMarkedAndListedInOnePopupPerRecord) {
  Kest_Image* r = Complete_Record();
  // The assignment replaces the flags set by Complete_Record, so the orientation flags are lost as
  // well and both orientation doubts arise.
  r->flags = 0x8;  // the reader doubts the pixel size; no orientation
  r->g1.thick.z = Kest_Unset;
  Vorlan_2D_File* file = File({r, Complete_Record()});
  ASSERT_EQ(Read_Check_Geometry(file, nullptr), 1);
  EXPECT_EQ(file->Class_A_Get() & 0xF, 0xF);
  EXPECT_EQ(r->g1.thick.z, 1.0f);
  // The slice size follows the replaced thickness: it was 2 and becomes 1, although only the
  // thickness was unset.
  EXPECT_EQ(r->g1.dim.z, 1.0f);
  EXPECT_EQ(r->g1.dim.x, 0.5f);  // a known size is kept
  ASSERT_EQ(g_popups.size(), 1u);  // the second record is sound
  EXPECT_EQ(g_popups[0],
            "Warning|Invalid Values|- Pixel dimensions can not be trusted!\n"
            "- Slice thickness can not be trusted!\n"
            "- XY orientation can not be trusted!\n"
            "- Z orientation can not be trusted!\n"
            "Computed values may be wrong.");
}

TEST_F(Geometry_Check, SoundFileIsLeftAlone) {
  Vorlan_2D_File* file = File({Complete_Record()});
  // An empty offset text counts as no offset: no shift is set.
  ASSERT_EQ(Read_Check_Geometry(file, ""), 1);
  EXPECT_TRUE(g_popups.empty());
  EXPECT_EQ(file->Class_A_Get() & 0xF, 0);
  EXPECT_EQ(file->Records[0]->g1.dim.x, 0.5f);
  EXPECT_EQ(file->Record_Shift[0], 0.0f);
}

TEST_F(Geometry_Check, OffsetTextSetsEveryRecordsShift) {
  Vorlan_2D_File* file = File({Complete_Record(), Complete_Record(), Complete_Record()});
  ASSERT_EQ(Read_Check_Geometry(file, "-2.5"), 1);
  // One text applies to the whole file, so all three records get the same shift.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(file->Record_Shift[i], -2.5f);
}

TEST_F(Geometry_Check, OffsetThatIsNoNumberIsReportedAndIgnored) {
  // "2.5x" shows that the whole text must be a number and not just its start. "nan" and "inf" can
  // be read as floating-point values but are refused as offsets.
  for (const char* text : {"abc", "2.5x", "nan", "inf"}) {
    SCOPED_TRACE(text);
    sink_.clear();
    Vorlan_2D_File* file = File({Complete_Record()});
    // A bad offset does not make the check fail: it returns 1, and the shift stays 0.
    ASSERT_EQ(Read_Check_Geometry(file, text), 1);
    EXPECT_EQ(file->Record_Shift[0], 0.0f);
    EXPECT_TRUE(sink_.contains(Level_Warning, "Invalid offset!"));
  }
}

// 0 is the result for a missing file, even with a valid offset text; the other tests here expect
// 1, whatever doubts they raise.
TEST_F(Geometry_Check, NullFileIsRefused) { EXPECT_EQ(Read_Check_Geometry(nullptr, "1"), 0); }

}  // namespace
