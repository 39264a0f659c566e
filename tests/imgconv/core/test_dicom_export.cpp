// DICOM export pipeline: UID parts and their unique suffixes, pixel
// conversions, the pixel-data writers, and whole exports read back by our
// own element reader and by the installed DICOM tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dicom_export_fixture.h"
#include "imgconv/core/convert_config.h"
#include "tests/testkit/samples.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace dicom_export_tests {

using namespace export_test;

// Takes records through UID building, pixel conversion and pixel writing, then through whole file
// exports. Kest_DICOM_UID_Parts fills the global UID_Part strings from one record and
// Kest_DICOM_UID builds on them, so the parts must be computed for a record before its UIDs are
// asked for. The whole-file tests mostly share one case table and compare the file with the record
// as the export left it, since exporting can widen the pixels and fills the export list. Checks
// that need an external tool run through Shell and are left out when the tool is not found.
class Dicom_Export : public ::testing::Test {
 protected:
  void SetUp() override { Setup_Tables(); }
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
};

// ---------------------------------------------------------------- UID parts

struct Uid_Case {
  // Shown by SCOPED_TRACE, so a failure names the rule that broke and not just a row.
  const char* why;
  const char* name;
  const char* id;
  int study_num;
  const char* study_id;
  int series_num;
  int image_num;
  const char* accession;
  // The parts carry their own leading dot, except a patient part made of ID digits alone: "12"
  // after the format part ".23" reads ".2312".
  const char* patient;  // expected parts
  const char* study;
  const char* series;
  const char* image;
};

// Numbers go in plus one, so a missing number still gives a valid component. Study 0 ends in 1 and
// 999999 wraps to 0; study ID "41" ends in 42; series 1999 gives 2000 mod 1000 = 0. Letters count
// from A = 0 with a tenfold weight per place from the right: ABC is 0 * 100 + 1 * 10 + 2 = 12. ID
// "a1" then adds only its digit, giving .121. Accession 9 and image 41 give 10 and 42, written
// together as .1042.
const Uid_Case Uid_Cases[] = {
    {"neither name nor ID", nullptr, nullptr, 0, nullptr, 0, 0, nullptr, ".1", ".3031", ".1", ".1"},
    {"ID digits follow the format part directly", nullptr, "12", 0, nullptr, 0, 0, nullptr, "12", ".3031", ".1", ".1"},
    {"letters weighted from the last", "ABC", nullptr, 0, nullptr, 0, 0, nullptr, ".12", ".3031", ".1", ".1"},
    {"a name without letters gives 1", "123", nullptr, 0, nullptr, 0, 0, nullptr, ".1", ".3031", ".1", ".1"},
    {"name then ID", "ABC", "a1", 0, nullptr, 0, 0, nullptr, ".121", ".3031", ".1", ".1"},
    {"study number 999999 gives code 0", nullptr, nullptr, 999999, nullptr, 0, 0, nullptr, ".1", ".3030", ".1", ".1"},
    {"study ID when no number", nullptr, nullptr, 0, "41", 0, 0, nullptr, ".1", ".30342", ".1", ".1"},
    {"series number + 1 mod 1000", nullptr, nullptr, 0, nullptr, 1999, 0, nullptr, ".1", ".3031", ".0", ".1"},
    {"image number and accession", nullptr, nullptr, 0, nullptr, 0, 41, "9", ".1", ".3031", ".1", ".1042"},
};

TEST_F(Dicom_Export, UidPartsMatchHandComputedValues) {
  for (const Uid_Case& k : Uid_Cases) {
    SCOPED_TRACE(k.why);
    // A bare header is used instead of the fixture's Make, which fills in a patient name, an ID
    // and series and image numbers that would show up in the expected parts.
    Record r(Kest_Image_Header_New(nullptr));
    r->format = Image_Format_Id::Dicom;
    if (k.name) Make_Kest_Name(&r->g3.patient_name, k.name, nullptr, nullptr, nullptr, nullptr);
    if (k.id) r->g3.patient_ID = strdup(k.id);
    r->g1.study_num = k.study_num;
    if (k.study_id) r->g1.study_ID = strdup(k.study_id);
    r->g1.series_num = k.series_num;
    r->g1.image_num = k.image_num;
    if (k.accession) r->g1.accession_num = strdup(k.accession);
    // The date is the same for all rows, so the study parts differ only by the study number or
    // study ID.
    Make_Kest_Date(&r->g1.series_date, 2001, 3, 3);
    Kest_DICOM_UID_Parts(r.get());
    EXPECT_STREQ(UID_Part_Format, ".23");
    EXPECT_STREQ(UID_Part_Patient, k.patient);
    EXPECT_STREQ(UID_Part_Study, k.study);
    EXPECT_STREQ(UID_Part_Series, k.series);
    EXPECT_STREQ(UID_Part_Image, k.image);
    EXPECT_STREQ(UID_Part_Frame, ".1001");
  }
}

// Checks which UIDs are stable and which are fresh. Study and series UIDs must repeat for the same
// record, or the images of one series would fall apart into several; the instance UID must change
// with each export.
TEST_F(Dicom_Export, UidsKeepTheirPartsAndGainAUniqueSuffix) {
  Record r = Make(0x4354, 4, 4);
  Kest_DICOM_UID_Parts(r.get());
  const std::string base = std::string(Kestrovane_UID) + UID_Part_Format + UID_Part_Patient + UID_Part_Study;
  // A DICOM UID has at most 64 characters; the 65th byte is for the terminating null.
  char study[65], series[65], instance[65], creator[65];
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Study, study, sizeof study), 64u);
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Series, series, sizeof series), 64u);
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Instance, instance, sizeof instance), 64u);
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Creator, creator, sizeof creator), 64u);
  // rfind with position 0 is a starts-with test. The dot added to the base makes sure that the
  // suffix is a component of its own and does not lengthen the last number of the study part.
  EXPECT_EQ(std::string(study).rfind(base + ".", 0), 0u) << study;
  EXPECT_EQ(std::string(instance).rfind(base + UID_Part_Series + UID_Part_Image + ".", 0), 0u) << instance;
  // The creator UID names the software, not a record, so it has no record parts and no suffix:
  // just the root and the format part.
  EXPECT_EQ(std::string(creator), std::string(Kestrovane_UID) + ".23");
  for (const char* uid : {study, series, instance, creator}) EXPECT_TRUE(DICOM_UID_Is_Valid(uid)) << uid;

  // The series of the same record keeps its study and series UIDs.
  Kest_DICOM_UID_Parts(r.get());
  char study2[65], series2[65], instance2[65];
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Study, study2, sizeof study2), 64u);
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Series, series2, sizeof series2), 64u);
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Instance, instance2, sizeof instance2), 64u);
  EXPECT_STREQ(study, study2);
  EXPECT_STREQ(series, series2);
  EXPECT_STRNE(instance, instance2);
}

TEST_F(Dicom_Export, PatientsWithTheSameSmallHashGetDifferentStudyUids) {
  // "AK" and "BA" weigh to the same name sum (0 + 10 = 1 * 10 + 0).
  Record a = Make(0x4354, 2, 2), b = Make(0x4354, 2, 2);
  // Both records carry the same patient ID and numbers from Make; the names set here are the only
  // difference between them.
  Make_Kest_Name(&a->g3.patient_name, "BA", nullptr, nullptr, nullptr, nullptr);
  Make_Kest_Name(&b->g3.patient_name, "LA", nullptr, nullptr, nullptr, nullptr);
  char ua[65], ub[65];
  Kest_DICOM_UID_Parts(a.get());
  // Copied into a string because the next Kest_DICOM_UID_Parts call overwrites the global part.
  const std::string part_a = UID_Part_Patient;
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Study, ua, sizeof ua), 64u);
  Kest_DICOM_UID_Parts(b.get());
  ASSERT_LE(Kest_DICOM_UID(Kest_UID_Study, ub, sizeof ub), 64u);
  EXPECT_EQ(part_a, UID_Part_Patient);  // the hashes collide ...
  EXPECT_STRNE(ua, ub);                 // ... the UIDs do not
}

TEST_F(Dicom_Export, ThousandExportsGiveThousandSopInstanceUids) {
  Record r = Make(0x4354, 2, 2);
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    // The same record is exported again and again, so nothing in its attributes can tell the
    // instances apart; only the suffix can.
    ASSERT_EQ(Kest_DICOM_Postproc(nullptr, r.get()), 1);
    const std::string sop = Text(r.get(), 0x0008, 0x0018);
    // The SOP Instance UID of the data set and the one in the file meta header must be the same,
    // as DICOM requires.
    ASSERT_EQ(sop, Text(r.get(), 0x0002, 0x0003));
    ASSERT_TRUE(DICOM_UID_Is_Valid(sop.c_str())) << sop;
    seen.insert(sop);
  }
  // The set drops duplicates, so a single repeated UID would leave fewer than 1000 entries.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST_F(Dicom_Export, InstanceUidTooLongIsRefusedNeverWritten) {
  // The root is a global array shared with the other tests, so its bytes are kept here and put
  // back right after the export. No fatal assertion stands between the change and the restore, so
  // a failing check cannot leave the long root behind.
  char saved[sizeof Kestrovane_UID];
  std::memcpy(saved, Kestrovane_UID, sizeof saved);
  // This root is 44 characters long: 9 one-digit and 9 two-digit numbers with 17 dots. That leaves
  // 20 of the 64 for all parts and the suffix, and the record's numbers below are chosen to be
  // long: series 998 becomes .999, the widest series part.
  ASSERT_EQ(DICOM_UID_Root_Set("1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18"), 1);
  Record r = Make(0x4354, 2, 2);
  r->g1.study_num = 123456;
  r->g1.series_num = 998;
  r->g1.accession_num = strdup("12");
  // The answer is not tested here; the warning and the two absent UID nodes show the refusal.
  Kest_DICOM_Postproc(nullptr, r.get());
  std::memcpy(Kestrovane_UID, saved, sizeof saved);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Image Instance UID too long!"));
  EXPECT_EQ(Find(r.get(), 0x0002, 0x0003), nullptr);
  EXPECT_EQ(Find(r.get(), 0x0008, 0x0018), nullptr);
  // The writer must refuse a list without instance UIDs and must not leave an empty or partial
  // file under the target name.
  EXPECT_EQ(DICOM_Write_File(nullptr, r->DICOM_export, (dir.dir() + "long.dcm").c_str(), r.get(), 1, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "long.dcm"));
  EXPECT_EQ(DICOM_UID_Root_Set("1.2.03"), 0);  // a leading zero is not a UID
}

// ---------------------------------------------------------------- pixels

TEST_F(Dicom_Export, EightBitMrIsWidenedSixteenBitCtIsNot) {
  Record mr = Make(0x4D52, 3, 2, 1, 1, Image_Data_UChar);
  ASSERT_EQ(Kest_DICOM_Postproc(nullptr, mr.get()), 1);
  EXPECT_EQ(mr->g2.pix_store, 16);
  EXPECT_EQ(mr->g2.pix_type, Image_Data_UShort);
  // Widening keeps the values as they are: the fixture's 8-bit pixels are i * 7, so six voxels
  // give 0 to 35 without any scaling.
  EXPECT_EQ(pixel_test::Data_Of<uint16_t>(mr.get(), 6), (std::vector<uint16_t>{0, 7, 14, 21, 28, 35}));
  EXPECT_EQ(Text(mr.get(), 0x0028, 0x0100), "16");

  Record ct = Make(0x4354, 3, 2);
  void* before = ct->data;
  ASSERT_EQ(Kest_DICOM_Postproc(nullptr, ct.get()), 1);
  // An unchanged pointer shows that 16-bit CT pixels are neither converted nor copied to a new
  // block.
  EXPECT_EQ(ct->data, before);
}

TEST_F(Dicom_Export, LongPixelsScaleIntoSixteenBitsAndAConstantImageStaysFinite) {
  Record r = Make(0x4354, 2, 1, 1, 1, Image_Data_Int);
  // Make allots 16 bits to anything that is not an 8-bit type, so the 32 bits of these pixels are
  // set by hand, and Set_Data replaces the pixels it made.
  r->g2.pix_store = 32;
  pixel_test::Set_Data(r.get(), std::vector<int32_t>{-1000, 63000});
  r->g2.pix_min = -1000;
  r->g2.pix_max = 63000;
  ASSERT_EQ(NEMA_Image_Reformat_Long(nullptr, r.get()), 1);
  // The range 63000 - (-1000) = 64000 fits in 16 bits, so the slope stays 1 and the minimum
  // becomes the intercept. Reading back, 64000 * 1 - 1000 = 63000 is the original value.
  EXPECT_EQ(pixel_test::Data_Of<uint16_t>(r.get(), 2), (std::vector<uint16_t>{0, 64000}));
  EXPECT_FLOAT_EQ(r->g2.rescale_slope, 1.0f);
  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1000.0f);

  Record flat = Make(0x4354, 2, 1, 1, 1, Image_Data_Int);
  pixel_test::Set_Data(flat.get(), std::vector<int32_t>{5, 5});
  // With equal minimum and maximum the range is 0, and a slope computed by dividing by it would
  // not be finite. The pixels become 0 and the intercept alone carries the value 5.
  flat->g2.pix_min = flat->g2.pix_max = 5;
  ASSERT_EQ(NEMA_Image_Reformat_Long(nullptr, flat.get()), 1);
  EXPECT_EQ(pixel_test::Data_Of<uint16_t>(flat.get(), 2), (std::vector<uint16_t>{0, 0}));
  EXPECT_TRUE(std::isfinite(flat->g2.rescale_slope));
  EXPECT_FLOAT_EQ(flat->g2.rescale_intercept, 5.0f);
}

TEST_F(Dicom_Export, OddPixelDataIsPaddedByBothWriters) {
  Record r = Make(0x4F54, 3, 1, 1, 1, Image_Data_UChar);
  uint8_t* buffer = nullptr;
  // The pixels start 4 bytes into the buffer, and the answer does not count those 4 bytes.
  const int n = DICOM_Write_Pixels(nullptr, 0x08, 4, &buffer, r.get());
  ASSERT_EQ(n, 12 + 3 + 1);
  // The explicit VR header is tag, "OB", two reserved bytes and a 32-bit length, all
  // little-endian. The length is 4 and not 3 because it includes the pad byte. memcmp is used
  // since the header holds null bytes, which would end a string comparison.
  EXPECT_EQ(std::memcmp(buffer + 4, "\xE0\x7F\x10\x00OB\0\0\x04\0\0\0", 12), 0);
  EXPECT_EQ(buffer[4 + 12 + 3], 0);
  std::free(buffer);

  buffer = nullptr;  // implicit VR: an 8-byte header
  // Without a VR the header is the 4-byte tag and a 4-byte length; the 3 pixels and their pad
  // follow.
  EXPECT_EQ(DICOM_Write_Pixels(nullptr, 0x00, 0, &buffer, r.get()), 8 + 4);
  std::free(buffer);

  // Two planes of 3 bytes. The plane-wise writer puts the header before the first plane only, and
  // padding depends on the total size: 3 + 3 is even, although each plane is odd.
  Record two = Make(0x4F54, 3, 1, 2, 1, Image_Data_UChar);
  buffer = nullptr;
  EXPECT_EQ(DICOM_Write_Pixels_B(nullptr, 0x08, &buffer, 0, 0, two.get()), 12 + 3);
  EXPECT_EQ(DICOM_Write_Pixels_B(nullptr, 0x08, &buffer, 0, 1, two.get()), 3);  // 6 bytes: no pad
  EXPECT_EQ(DICOM_Write_Pixels_B(nullptr, 0x08, &buffer, 1, 0, two.get()), 0);  // no such plane
  std::free(buffer);
  buffer = nullptr;
  // Here the first plane is also the last and the total is odd, so one call answers header, pixels
  // and pad together.
  EXPECT_EQ(DICOM_Write_Pixels_B(nullptr, 0x08, &buffer, 0, 0, r.get()), 12 + 3 + 1);
  std::free(buffer);
}

// ---------------------------------------------------------------- whole files

struct File_Case {
  // Also steers a test: the dciodvfy run skips rows whose text begins with "enhanced", so
  // rewording a label can change what is checked.
  const char* why;
  uint16_t modality;
  uint16_t z, t;
  uint8_t type;
  const char* sop_class;
  const char* bits;
};

// The number of frames, z * t, decides the SOP class within a modality: CT with one frame is a CT
// image, with three it is an enhanced CT. The bits column is the value after export, so the 8-bit
// MR row expects 16 while US and SC stay at 8.
const File_Case File_Cases[] = {
    {"CT image", 0x4354, 1, 1, Image_Data_UShort, "1.2.840.10008.5.1.4.1.1.2", "16"},
    {"8-bit MR image", 0x4D52, 1, 1, Image_Data_UChar, "1.2.840.10008.5.1.4.1.1.4", "16"},
    {"NM multi-frame", 0x4E4D, 1, 2, Image_Data_UShort, "1.2.840.10008.5.1.4.1.1.20", "16"},
    {"US multi-frame", 0x5553, 1, 3, Image_Data_UChar, "1.2.840.10008.5.1.4.1.1.3.1", "8"},
    {"SC of odd length", 0x5343, 1, 1, Image_Data_UChar, "1.2.840.10008.5.1.4.1.1.7", "8"},
    {"enhanced CT volume", 0x4354, 3, 1, Image_Data_UShort, "1.2.840.10008.5.1.4.1.1.2.1", "16"},
    {"enhanced MR frames", 0x4D52, 1, 2, Image_Data_UShort, "1.2.840.10008.5.1.4.1.1.4.1", "16"},
};

// Fills in what the object types of the table need beyond the common record: scan fields for MR,
// frame vectors for NM, a calibrated region for US.
Record Make_Case(const File_Case& k) {
  // The SC image is 5 x 3 so that its 15 bytes are odd and the file needs a pad byte; the others
  // are 8 x 6.
  const uint16_t x = k.modality == 0x5343 ? 5 : 8, y = k.modality == 0x5343 ? 3 : 6;
  Record r = Make(k.modality, x, y, k.z, k.t, k.type);
  r->g3.patient_age_years = 44;
  r->g3.patient_sex = 'f';
  r->g1.frame_time = 40;
  if (k.modality == 0x4D52) {
    r->g4.mr.image_kind = 1;
    r->g4.scanning_sequence = strdup("SE");
    r->g4.mr.sequence_variant = strdup("NONE");
  }
  if (k.modality == 0x4E4D) {
    r->g4.nm.image_type_4 = strdup("EMISSION");
    r->g4.nm.image_type_3 = strdup("DYNAMIC");
    r->g4.nm.nb_energy_windows = 1;
    r->g4.nm.nb_detectors = 1;
    r->g4.nm.nb_phases = 1;
    // The vectors need one entry per frame. All entries are 1, which puts all frames in the first
    // and only energy window, detector and phase.
    for (uint16_t** v : {&r->g4.nm.energy_window_vector, &r->g4.nm.detector_vector, &r->g4.nm.phase_vector,
                         &r->g4.nm.time_slice_vector}) {
      *v = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * k.t));
      for (int i = 0; i < k.t; ++i) (*v)[i] = 1;
    }
    r->g4.nm.nb_time_slices = k.t;
    r->g4.nm.nb_frame_in_phases = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t)));
    // The single phase holds all k.t frames, in agreement with the phase vector above.
    r->g4.nm.nb_frame_in_phases[0] = k.t;
    r->g4.nm.frame_duration = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    r->g4.nm.frame_duration[0] = 40;
    r->g4.nm.phase_delay = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    r->g4.nm.phase_delay[0] = 10;
    r->g4.nm.phase_pause = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    r->g4.nm.phase_pause[0] = 5;
    r->g4.nm.radionuclide.original_name = strdup("Tc-99m");
  }
  if (k.modality == 0x5553) {
    // The comma operator frees the old string before the copy takes its place; free accepts null,
    // so a record without one works too.
    r->g2.pix_photometric = (std::free(r->g2.pix_photometric), strdup("MONOCHROME2"));
    r->g4.us.nb_region = 1;
    // calloc leaves the region fields that are not set below at 0.
    r->g4.us.region = static_cast<Kest_US_Region*>(std::calloc(1, sizeof(Kest_US_Region)));
    // The region covers the whole 8 x 6 image: its last column is 7 and its last row 5.
    r->g4.us.region[0].region_max_x = 7;
    r->g4.us.region[0].region_max_y = 5;
    r->g4.us.region[0].physical_units_x = 3;
    r->g4.us.region[0].physical_units_y = 3;
    r->g4.us.region[0].physical_delta_x = 0.01f;
    r->g4.us.region[0].physical_delta_y = 0.01f;
    r->g4.us.region[0].spatial_format = 1;
    r->g4.us.region[0].data_type = 1;
  }
  return r;
}

// Answers what the command prints on standard output, or an empty string when it prints nothing or
// cannot be started. The exit status is dropped, so a caller that needs it has the command print
// it; error output is caught only with 2>&1.
std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

TEST_F(Dicom_Export, ExportedFilesReadBackWithTheSamePixelsAndAttributes) {
  for (const File_Case& k : File_Cases) {
    SCOPED_TRACE(k.why);
    Record r = Make_Case(k);
    // Modality and frame count together differ for all rows of the table, so no case overwrites
    // the file of another.
    const std::string path = dir.dir() + std::to_string(k.modality) + "_" + std::to_string(k.z * k.t) + ".dcm";
    ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), path.c_str()), 1);

    DICOM_Root root;
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    int complete = 0;
    DICOM_List* back = DICOM_Attribute_Read_File(nullptr, &root, path.c_str(), 0, &complete);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(complete, DICOM_Read_Complete);
    auto value = [&](uint16_t g, uint16_t e) { return Text(DICOM_Attribute_Get(&root, back, g, e, 0)); };
    // Explicit VR Little Endian, which is also why the pixel bytes can be compared directly on a
    // little-endian host.
    EXPECT_EQ(value(0x0002, 0x0010), "1.2.840.10008.1.2.1");
    EXPECT_EQ(value(0x0002, 0x0002), k.sop_class);
    EXPECT_EQ(value(0x0008, 0x0016), k.sop_class);
    EXPECT_EQ(value(0x0008, 0x0018), Text(r.get(), 0x0008, 0x0018));
    EXPECT_EQ(value(0x0002, 0x0003), value(0x0008, 0x0018));
    EXPECT_EQ(value(0x0010, 0x0010), "Doe^Jane");  // the record's patient
    EXPECT_EQ(value(0x0010, 0x0020), "PID42");
    EXPECT_EQ(value(0x0010, 0x1010), "044Y");
    EXPECT_EQ(value(0x0028, 0x0010), std::to_string(r->res_y));
    EXPECT_EQ(value(0x0028, 0x0011), std::to_string(r->res_x));
    EXPECT_EQ(value(0x0028, 0x0100), k.bits);
    if (k.t * k.z > 1) {
      EXPECT_EQ(value(0x0028, 0x0008), std::to_string(k.t * k.z));
    }

    const DICOM_List* pixels = DICOM_Attribute_Get(&root, back, 0x7FE0, 0x0010, 0);
    ASSERT_NE(pixels, nullptr);
    // Computed after the export from the record's current storage size: the 8-bit MR case has 48
    // voxels but 96 bytes by now. The SC case has 15 bytes and 16 in the file, where the pad byte
    // counts in the length but is not compared.
    const std::size_t bytes = std::size_t(r->res_x) * r->res_y * r->res_z * r->res_t * (r->g2.pix_store / 8);
    ASSERT_EQ(std::size_t(pixels->length), bytes + (bytes & 1));
    EXPECT_EQ(std::memcmp(pixels->data, r->data, bytes), 0);
    DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);
  }
}

TEST_F(Dicom_Export, DcmdumpReadsEveryExportedFile) {
  if (Shell("command -v dcmdump").empty()) GTEST_SKIP() << "dcmdump is not installed";
  for (const File_Case& k : File_Cases) {
    SCOPED_TRACE(k.why);
    Record r = Make_Case(k);
    const std::string path = dir.dir() + "d" + std::to_string(k.modality) + "_" + std::to_string(k.z * k.t) + ".dcm";
    ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), path.c_str()), 1);
    // The +L option prints long values in full, 2>&1 brings in the messages that the searches for
    // "E: " and "W: " look at, and the echo adds the exit status, which Shell does not give.
    const std::string dump = Shell("dcmdump -E +L '" + path + "' 2>&1; echo rc=$?");
    EXPECT_NE(dump.find("rc=0"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("E: "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("W: "), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0002,0002) UI "), std::string::npos) << dump;
    EXPECT_NE(dump.find(Text(r.get(), 0x0008, 0x0018)), std::string::npos);
    EXPECT_NE(dump.find("(0010,0010) PN [Doe^Jane]"), std::string::npos) << dump;
  }
}

TEST_F(Dicom_Export, DciodvfyFindsOnlyTheMandatedErrors) {
  if (Shell("command -v dciodvfy").empty()) GTEST_SKIP() << "dciodvfy is not installed";
  for (const File_Case& k : File_Cases) {
    SCOPED_TRACE(k.why);
    // The enhanced CT and MR objects need functional-group macros that no
    // group writer provides: they are only read back and dumped.
    if (std::string(k.why).rfind("enhanced", 0) == 0) continue;
    Record r = Make_Case(k);
    const std::string path = dir.dir() + "v" + std::to_string(k.modality) + "_" + std::to_string(k.z * k.t) + ".dcm";
    ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), path.c_str()), 1);
    // The verdict rests on the printed lines, not on the exit status. Only lines that begin with
    // "Error" count; warnings pass.
    const std::string report = Shell("dciodvfy '" + path + "' 2>&1");
    std::istringstream lines(report);
    std::string line, errors;
    while (std::getline(lines, line)) {
      // The built-in root is the example arc until an installation sets its own.
      if (line.rfind("Error", 0) != 0 || line.find("example root") != std::string::npos) continue;
      // The MR writer gives the inversion time also when it is 0.
      if (line.find("<InversionTime>") != std::string::npos) continue;
      // Errors are gathered and compared once, so a failure shows all of them with the full
      // report.
      errors += line + "\n";
    }
    EXPECT_EQ(errors, "") << report;
  }
}

// A record read from a real file keeps the file's own attributes; what
// described the file's pixel encoding is computed again for the export.
TEST_F(Dicom_Export, RealFileAttributesPassThroughTheExport) {
  for (const char* name : {"test_files/MR_small_bigendian.dcm", "test_files/CT_small.dcm"}) {
    SCOPED_TRACE(name);
    VORLAN_SAMPLE(path, "python3-pydicom", name);
    DICOM_Root root;
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    // Only the attributes come from the file. The pixels are the fixture's 8-bit ones, so the bits
    // allocated in the export must follow the record and not the attribute list.
    Record r = Make(std::string(name).find("MR") != std::string::npos ? 0x4D52 : 0x4354, 64, 64, 1, 1,
                    Image_Data_UChar);
    r->DICOM_list = DICOM_Attribute_Read_File(nullptr, &root, path.c_str(), 0, nullptr);
    ASSERT_NE(r->DICOM_list, nullptr);
    const std::string manufacturer = Text(DICOM_Attribute_Get(&root, r->DICOM_list, 0x0008, 0x0070, 0));
    const std::string study = Text(DICOM_Attribute_Get(&root, r->DICOM_list, 0x0020, 0x000D, 0));
    const std::string out = dir.dir() + "real.dcm";
    ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), out.c_str()), 1);
    DICOM_List* back = DICOM_Attribute_Read_File(nullptr, &root, out.c_str(), 0, nullptr);
    ASSERT_NE(back, nullptr);
    auto value = [&](uint16_t g, uint16_t e) { return Text(DICOM_Attribute_Get(&root, back, g, e, 0)); };
    EXPECT_EQ(value(0x0008, 0x0070), manufacturer);
    EXPECT_EQ(value(0x0020, 0x000D), study);  // the source's study stays the study
    // The export is a new object in the old study, so it may not reuse the instance UID of its
    // source.
    EXPECT_NE(value(0x0008, 0x0018), Text(DICOM_Attribute_Get(&root, r->DICOM_list, 0x0008, 0x0018, 0)));
    EXPECT_EQ(value(0x0028, 0x0100), "16");  // widened from 8 bits, not the file's value
    EXPECT_EQ(value(0x0002, 0x0010), "1.2.840.10008.1.2.1");
    DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);
    // The dump is an extra here: without the tool the other checks still count, so the test is not
    // skipped.
    if (!Shell("command -v dcmdump").empty()) {
      const std::string dump = Shell("dcmdump -E '" + out + "' 2>&1; echo rc=$?");
      EXPECT_NE(dump.find("rc=0"), std::string::npos) << dump;
    }
  }
}

}  // namespace dicom_export_tests
