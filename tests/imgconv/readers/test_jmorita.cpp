// J.Morita CBCT companions: "comment.dat" and "ver_ctrl.txt" in the folder
// above the volume's add acquisition values, names and dates.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_jmorita.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

const int32_t Ranges[6] = {0, 1, 0, 2, 0, 3};

std::string Padded(std::string text, std::size_t size) {
  // Fills the rest of the block with NUL bytes; a text longer than the size would be cut instead.
  text.resize(size, '\0');
  return text;
}

std::string Comment() {
  // Two fixed blocks, 256 + 768 = 1024 bytes: the first separates its entries with @, the second
  // with line ends. ShortCommentFailsTheRead depends on the 256 of the first.
  return Padded("kV:85@mA:6.5@FOD:300@FDD:500", 256) + Padded("EXPTIME:0.02\nVOLUME_RADIUS:40\n", 768);
}

const char Ver_Ctrl[] =
    "Ver = \"V2.1\"\nPatientID = \"1234\"\nPatientStdFamilyName = \"DOE\"\n"
    "PatientStdGivenName = \"JANE\"\nPhotoDate = \"2026121409301550\"\nRECON_FILTER:Soft\n";

std::string Volume(const char* filter) {
  // The header states 90 kV where comment.dat states 85, so the result shows which of the two was
  // applied last. An empty filter argument leaves the header without a filter element.
  const std::string elements = std::string("<tfkvTubeVoltage>90</tfkvTubeVoltage>") + filter;
  return vendor_fixtures::JMorita_Volume(elements, 100, Ranges, 24);
}

TEST(JMorita_Reader, CompanionsAboveTheVolumeFillAcquisitionPatientAndDates) {
  testkit::Temp_Dir dir;
  dir.write("comment.dat", Comment());
  dir.write("ver_ctrl.txt", Ver_Ctrl);
  const std::string path = dir.write("scan/volume.vol", Volume(""));
  // The field checks sit inside the callback, so a read that never calls it would pass them all
  // unnoticed; this flag catches that.
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const Kest_Image* r = l[0];
    seen = true;
    EXPECT_FLOAT_EQ(r->g4.kvp, 85.0f);  // the companion's value after the header's
    EXPECT_FLOAT_EQ(r->g4.tube_current, 6.5f);
    EXPECT_FLOAT_EQ(r->g4.distance_source_patient, 300.0f);
    EXPECT_FLOAT_EQ(r->g4.distance_source_detector, 500.0f);
    EXPECT_FLOAT_EQ(r->g1.dim.w, 0.02f);
    EXPECT_FLOAT_EQ(r->g1.fov.x, 40.0f);
    EXPECT_FLOAT_EQ(r->g1.fov.w, 40.0f);
    EXPECT_STREQ(r->g4.software_version, "V2.1");
    EXPECT_STREQ(r->g3.patient_ID, "1234");
    // The family and the given name come on separate lines; the second
    // keeps the first.
    EXPECT_STREQ(r->g3.patient_name.family, "DOE");
    EXPECT_STREQ(r->g3.patient_name.given, "JANE");
    // PhotoDate 2026121409301550 splits into 2026-12-14 and 09:30:15, and both the series and the
    // image receive it. The last two digits, 50, are not checked.
    for (const Kestrovane_Date* d : {&r->g1.series_date, &r->g1.image_date}) {
      EXPECT_EQ(d->year, 2026);
      EXPECT_EQ(d->month, 12);
      EXPECT_EQ(d->day, 14);
    }
    for (const Kestrovane_Time* t : {&r->g1.series_time, &r->g1.image_time}) {
      EXPECT_EQ(t->hour, 9);
      EXPECT_EQ(t->minute, 30);
      EXPECT_EQ(t->second, 15);
    }
    EXPECT_STREQ(r->g4.filter, "Soft");
  });
  EXPECT_TRUE(seen);
  ASSERT_EQ(a.records.size(), 1u);
  // The 100 is the size handed to JMorita_Volume, so it must change together with the call in
  // Volume.
  EXPECT_EQ(a.records[0].pixel_offset, 25u + 100u + 32u);
}

// The header's filter is the volume's own; the companion only fills an
// empty one.
TEST(JMorita_Reader, HeaderFilterWinsOverTheCompanions) {
  testkit::Temp_Dir dir;
  dir.write("ver_ctrl.txt", Ver_Ctrl);
  const std::string path =
      dir.write("scan/volume.vol", Volume("<strReconstructionFilterId>\"Bone\"</strReconstructionFilterId>"));
  // No comment.dat is written here, and the callback must still run: a missing companion does not
  // stop the read, unlike a short one.
  bool seen = false;
  (void)reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    seen = true;
    EXPECT_STREQ(l[0]->g4.filter, "Bone");
  });
  EXPECT_TRUE(seen);
}

TEST(JMorita_Reader, ShortCommentFailsTheRead) {
  testkit::Temp_Dir dir;
  // The text of the first block takes only 28 bytes, so this cut falls in its padding. The read
  // still fails, because the block is required at its full 256 bytes.
  dir.write("comment.dat", Comment().substr(0, 100));
  const std::string path = dir.write("scan/volume.vol", Volume(""));
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(sink.contains(Level_Warning, "End of File while reading: (100 /vs/ 256)"));
}

}  // namespace
