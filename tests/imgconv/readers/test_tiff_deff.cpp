// DEFF ultrasound clips: the private record into the image record, its
// listing, and the archive database of the folder above the image.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_format.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_deff.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "tiff_clips.h"

namespace {

// Listing level of these tests. It goes in as the second value of Thread_Trace_Levels and is
// compared with the level of the captured messages, so both uses have to share one number.
constexpr int Dump = 4;

// Deleter for the unique_ptr below. A failed ASSERT returns from the test at once, and the record
// still goes through Kest_Image_Header_Free.
struct Record_Free {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};
using Tiff_Deff_Record = std::unique_ptr<Kest_Image, Record_Free>;

// A record as the header read leaves it before the DEFF step: a file
// `folder` + `name`, or a stream when `folder` is empty.
Tiff_Deff_Record Tiff_Deff_New_Record(const std::string& folder = "", const char* name = "IMAGE001") {
  Tiff_Deff_Record r(Kest_Image_Header_New(nullptr));
  if (folder.empty()) {
    r->source = Image_Source_Stream;
  } else {
    // Path and name are heap copies because the folder may be a temporary string at the call, as
    // in Read_With_Database, and would be gone before the record is read. One case below also
    // frees the name and puts another in its place.
    r->source = Image_Source_File;
    r->path = strdup(folder.c_str());
    r->name = strdup(name);
  }
  return r;
}

// A region with a different value in nearly every field, so that a swapped pair shows up in the
// checks. The high halves of spatial_format and units_x are set on purpose: 0x10001 must arrive as
// 1 and 0x20003 as 3.
DEFF_Region Region(uint32_t data_type) {
  DEFF_Region g;
  g.spatial_format = 0x10001;  // only the low 16 bits are a DICOM code
  g.data_type = data_type;
  g.flags = 0x5;
  g.min_x = 10, g.min_y = 20, g.max_x = 630, g.max_y = 460;
  g.ref_pixel_x = 320, g.ref_pixel_y = 30;
  // 20 has no unit name; the listing test expects it back as the number with "(unknown unit)".
  g.units_x = 0x20003, g.units_y = 3, g.units_z = 20;
  g.ref_value_x = 1.5f, g.ref_value_y = -2.5f, g.ref_value_z = 0.25f;
  g.delta_x = 0.01f, g.delta_y = 0.02f, g.delta_z = 0.5f;
  // Already in kHz, as the listing prints it. The clip test at the end stores 3500000 in the file
  // and expects the same 3500.
  g.transducer_frequency = 3500;
  g.pulse_repetition_frequency = 4000;
  g.region_data = 7.0f;
  return g;
}

// An examination without regions; tests add their own. The order of exam_info matters: patient ID,
// family, given and middle name, then at index 4 and 5 the two texts that are joined into the scan
// protocol, here "CARDIAC REST".
DEFF_Record Exam() {
  DEFF_Record d;
  // The listing shows 11 as "2.1", while 13 is already past the versions it can name.
  d.version = 11;
  d.patient_age = 40, d.patient_weight = 72, d.patient_height = 180;
  d.exam_info = {"PID-7", "DOE", "JOHN", "Q", "CARDIAC", "REST", "PLAX"};
  d.original_machine = {"ACME US", "Sono 9", "4.2"};
  return d;
}

// The fields the examination of Exam() gives.
void Expect_Exam(const Kest_Image* r) {
  // Also holds when the read was started with the format forced to plain TIFF, as in the clip
  // test, so the DEFF step has to set the format itself. The middle name is left out here because
  // that clip has none.
  EXPECT_EQ(r->format, Image_Format_Id::Deff);
  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("US"));
  EXPECT_STREQ(r->g3.patient_ID, "PID-7");
  EXPECT_STREQ(r->g3.patient_name.family, "DOE");
  EXPECT_STREQ(r->g3.patient_name.given, "JOHN");
  EXPECT_STREQ(r->g4.scan_protocol, "CARDIAC REST");
  EXPECT_STREQ(r->g4.manufacturer, "ACME US");
  EXPECT_STREQ(r->g4.model, "Sono 9");
}

TEST(Deff_Header, RecordIntoPatientMachineAndRegions) {
  DEFF_Record d = Exam();
  d.nb_region = 3;  // more than the file's calibration held
  d.regions = {Region(4), Region(20)};
  Tiff_Deff_Record r = Tiff_Deff_New_Record();
  // Cleared first, so that the 72 checked below can only have come from the DEFF record.
  r->g3.patient_weight = 0;
  testkit::Capture_Sink sink;
  ASSERT_EQ(TIFF_Read_DEFF(nullptr, r.get(), d), 1);
  Expect_Exam(r.get());
  EXPECT_FLOAT_EQ(r->g3.patient_weight, 72.0f);
  EXPECT_STREQ(r->g3.patient_name.middle, "Q");
  EXPECT_FLOAT_EQ(r->g1.org.x, 1.5f);
  EXPECT_FLOAT_EQ(r->g1.org.y, -2.5f);
  EXPECT_FLOAT_EQ(r->g1.org.z, 0.25f);
  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.01f);
  EXPECT_FLOAT_EQ(r->g1.dim.y, 0.02f);
  EXPECT_FLOAT_EQ(r->g1.dim.z, 0.5f);
  // Only the regions the record holds, never the count it claims.
  ASSERT_EQ(r->g4.us.nb_region, 2);
  // Must hold before region[0] is taken by reference below.
  ASSERT_NE(r->g4.us.region, nullptr);
  const Kest_US_Region& u = r->g4.us.region[0];
  EXPECT_EQ(u.region_min_x, 10);
  EXPECT_EQ(u.region_min_y, 20);
  EXPECT_EQ(u.region_max_x, 630);
  EXPECT_EQ(u.region_max_y, 460);
  EXPECT_EQ(u.physical_units_x, 3);
  EXPECT_EQ(u.physical_units_y, 3);
  EXPECT_FLOAT_EQ(u.physical_delta_x, 0.01f);
  EXPECT_FLOAT_EQ(u.physical_delta_y, 0.02f);
  EXPECT_EQ(u.ref_pixel_x, 320);
  EXPECT_EQ(u.ref_pixel_y, 30);
  EXPECT_FLOAT_EQ(u.ref_value_x, 1.5f);
  EXPECT_FLOAT_EQ(u.ref_value_y, -2.5f);
  EXPECT_EQ(u.spatial_format, 1);
  EXPECT_EQ(u.flags, 5u);
  EXPECT_EQ(u.transducer_frequency, 3500u);
  EXPECT_EQ(u.pulse_repetition_frequency, 4000u);
  // A stream has no folder: no database is looked for.
  EXPECT_FALSE(sink.contains(Level_Trace, "found:"));
}

TEST(Deff_Header, DataTypesAsDicomRegionTypes) {
  // The two arrays run in parallel, 17 entries long. The codes are not simply shifted: 3 becomes
  // 9, 4 becomes 8 and 5 becomes 16, then 6 to 8 drop by one and 9 to 13 rise by one. 14, 20 and
  // 0xFFFFFFFF lie past the table and give 0. A new code needs an entry in both arrays at the same
  // place.
  const uint32_t from[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 0xFFFFFFFF};
  const uint16_t want[] = {0, 1, 2, 9, 8, 16, 5, 6, 7, 10, 11, 12, 13, 14, 0, 0, 0};
  DEFF_Record d;
  for (uint32_t t : from) d.regions.push_back(Region(t));
  Tiff_Deff_Record r = Tiff_Deff_New_Record();
  ASSERT_EQ(TIFF_Read_DEFF(nullptr, r.get(), d), 1);
  // An ASSERT, since the loop indexes region[] up to this count. nb_region of the DEFF record is
  // not set here, so the 17 comes from the vector's size.
  ASSERT_EQ(r->g4.us.nb_region, static_cast<int32_t>(std::size(from)));
  for (std::size_t i = 0; i < std::size(from); ++i)
    EXPECT_EQ(r->g4.us.region[i].data_type, want[i]) << "DEFF data type " << from[i];
}

// Empty texts of the record leave the fields the TIFF tags gave; the scan
// protocol joins the two protocol texts when either is there.
TEST(Deff_Header, EmptyTextsKeepWhatTheTagsGave) {
  struct Case {
    const char* acquisition;
    const char* stage;
    const char* want_protocol;
  };
  const Case cases[] = {
      {"CARDIAC", "REST", "CARDIAC REST"},
      {"CARDIAC", "", "CARDIAC"},
      {"", "STRESS", "STRESS"},
      {"", "", "FROM TAG"},
  };
  for (const Case& c : cases) {
    DEFF_Record d;
    // Only these two texts are filled. The names, the machine and the weight stay as a new
    // DEFF_Record has them, and so must not replace the values set on the image record below.
    d.exam_info[4] = c.acquisition;
    d.exam_info[5] = c.stage;
    Tiff_Deff_Record r = Tiff_Deff_New_Record();
    r->g4.scan_protocol = strdup("FROM TAG");
    r->g4.manufacturer = strdup("MAKE TAG");
    r->g3.patient_weight = 61.0f;
    (void)Make_Kest_Name_From_Str(&r->g3.patient_name, "DOCUMENT^NAME", 0);
    ASSERT_EQ(TIFF_Read_DEFF(nullptr, r.get(), d), 1);
    EXPECT_STREQ(r->g4.scan_protocol, c.want_protocol) << c.acquisition << "|" << c.stage;
    EXPECT_STREQ(r->g4.manufacturer, "MAKE TAG");
    EXPECT_STREQ(r->g3.patient_name.family, "DOCUMENT");
    EXPECT_FLOAT_EQ(r->g3.patient_weight, 61.0f);
    EXPECT_EQ(r->g4.us.nb_region, 0);
  }
}

TEST(Deff_Header, ListingNamesCodesAndNumbersTheRest) {
  struct Case {
    const char* why;
    std::function<void(DEFF_Record*)> change;
    std::vector<std::string> lines;
  };
  // Kept apart from the text that follows: in a single literal, \x02 followed by "DEFF" would be
  // read as one long hex escape, because D, E and F are hex digits.
  const std::string at = "\x01(0x401C) \x02";
  const Case cases[] = {
      {"named codes",
       [](DEFF_Record* d) { d->interlaced = 1; },
       {"\x02------ ------ DEFF header ------ ------\x01", at + "DEFF Subclass:         \x01 Image",
        at + "DEFF Version:          \x01 2.1", "\x01(0x401F) \x02Patient Age:           \x01 40",
        "\x01(0x400A) \x02Last Name:             \x01 DOE", "\x01(0x400E) \x02Orig. Model:           \x01 Sono 9",
        "\x01(0x9101) \x02Image is interlaced", "\x01(0x401D) \x02Image Subclass:        \x01 Archive",
        "\x01(0x400C) \x02Nb Regions:            \x01 1",
        "\x01(0x401F) \x02Spatial Calibration:   \x01 ------ region 0 ------",
        "\t\t\x02 Spatial Format:        \x01 0x0007 Vendor Specific",
        "\t\t\x02 Data Type:             \x01 Flow Intensity", "\t\t\x02 Physical Units Y:      \x01 cm",
        "\t\t\x02 Physical Units Z:      \x01 20 \x02(unknown unit)",
        "\t\t\x02 Ref. Value:            \x01 1.500, -2.500, 0.250",
        "\t\t\x02 Transducer Frequency:  \x01 3500 KHertz", "\t\t\x02 Pulse Repetition Freq.:\x01 4000 Hertz",
        "\t\t\x02 Region Specific Data:  \x01 7.000"}},
      {"version 13 and codes past the tables",
       [](DEFF_Record* d) {
         // Values on both sides of the tables' ends: spatial format 6 still has a name where the 7
         // of the first case has none, and data type 14 is the first without one. The two
         // subclasses print INVALID VALUE instead of a number.
         d->version = 13;
         d->subclass = 6;
         d->image_subclass = 5;
         d->regions[0].spatial_format = 6;
         d->regions[0].data_type = 14;
       },
       {at + "DEFF Version:          \x01 13 \x02-> greater than 2.6", at + "DEFF Subclass:         \x01 INVALID VALUE",
        "\x01(0x401D) \x02Image Subclass:        \x01 INVALID VALUE",
        "\t\t\x02 Spatial Format:        \x01 Steered 2D",
        "\t\t\x02 Data Type:             \x01 0x000e Vendor Specific"}},
  };
  for (const Case& c : cases) {
    DEFF_Record d = Exam();
    d.nb_region = 1;
    // The region has to exist before the change runs, since the second case writes to regions[0].
    // Running the change last also lets it override the 7 set here.
    d.regions = {Region(4)};
    d.regions[0].spatial_format = 7;
    c.change(&d);
    Tiff_Deff_Record r = Tiff_Deff_New_Record();
    testkit::Capture_Sink sink;
    {
      // The levels are in force only inside this block, so the listing is switched on for the DEFF
      // step alone.
      Thread_Trace_Levels levels(0, Dump);
      ASSERT_EQ(TIFF_Read_DEFF(nullptr, r.get(), d), 1);
    }
    for (const std::string& line : c.lines) {
      bool seen = false;
      // Compares the whole text, not a fragment, so a change in padding or a control byte fails
      // the line.
      for (const testkit::Message& m : sink.messages()) seen = seen || (m.level == Dump && m.text == line);
      EXPECT_TRUE(seen) << c.why << ": " << line;
    }
  }
}

// ---------------------------------------------------------------------------
// The archive database.

std::string Field(std::string value, std::size_t width) {
  // resize pads a short value with blanks and cuts a long one, so a field takes width + 2 bytes
  // whatever the value. The offsets used in the database tests rest on this.
  value.resize(width, ' ');
  return value + "\r\n";
}

// The header is 34 bytes: 10 + 10 + 6 + 6 for the four fields with their line ends, then form feed
// and NUL. The explicit length 2 keeps the NUL, which a plain literal would lose.
std::string Db_Header(int in_use, const char* mark = "00000022") {
  char count[8];
  std::snprintf(count, sizeof count, "%04d", in_use);
  return Field(mark, 8) + Field("00000000", 8) + Field(count, 4) + Field("0000", 4) + std::string("\f\0", 2);
}

struct Db_Record {
  std::string file;
  std::string patient;
  std::string application;
};

// One record is 266 bytes, the number its first field states. Counted from its start, the patient
// info begins at 29, the date at 92 and the application info at 113, and the closing form feed is
// byte 265. Changing a width moves the offsets that the damaged databases below are built with.
std::string Db_Entry(const Db_Record& e) {
  return Field("0266", 4) + Field("V1.00", 8) + Field(e.file, 11) + Field(e.patient, 61) +
         Field("2026-12-14 09:30:00", 19) + Field(e.application, 120) + Field("0001", 4) + Field("0002", 4) +
         Field("0003", 4) + Field("Grau", 4) + Field("0012", 4) + "\f";
}

std::string Db(const std::vector<Db_Record>& records) {
  std::string bytes = Db_Header(static_cast<int>(records.size()));
  for (const Db_Record& e : records) bytes += Db_Entry(e);
  return bytes;
}

// The first piece, 7, differs from the examination's PID-7 and the record still matches; the
// family and given names are the ones that agree with Exam().
const std::string Own_Patient = "7|DOE|JOHN|";
const std::string Other_Patient = "8|ROE|JANE|";
// Items are a two-character code, a bar and a value padded with blanks. The L2 value is 13 + 18 =
// 31 characters, which puts EX| at offset 34. The blanks around both values must be gone from the
// results.
const std::string Comment_And_Study = "L2|" + std::string("  Apical view") + std::string(18, ' ') + "EX|" +
                                      std::string("ST-42") + std::string(16, ' ');

// One database and what the image record must hold afterwards. A null want_comment or want_study
// means that the field must still be null, and a want_series of 0 that no record was matched.
struct Db_Case {
  const char* why;
  std::string bytes;
  std::function<void(Kest_Image*, DEFF_Record*)> before;  // fields set before the read
  int want_series;
  const char* want_comment;
  const char* want_study;
  std::vector<std::pair<int, std::string>> messages;  // (level, fragment) that must be seen
};

// The database one folder above the image's, read with the DEFF step.
void Read_With_Database(const Db_Case& c, int stool = 0, testkit::Capture_Sink* seen = nullptr) {
  // Only the database is written. The clips folder appears just in the record's path, which is
  // enough to find the folder above it.
  testkit::Temp_Dir dir;
  dir.write("ARCHIVEQ.DB", c.bytes);
  Tiff_Deff_Record r = Tiff_Deff_New_Record(dir.dir() + "clips/");
  DEFF_Record d = Exam();
  if (c.before) c.before(r.get(), &d);
  // A caller that looks at the messages after the return passes its own sink; otherwise this one
  // lives until the checks at the end of the function.
  std::optional<testkit::Capture_Sink> own_sink;
  if (seen == nullptr) own_sink.emplace();
  testkit::Capture_Sink& sink = seen != nullptr ? *seen : *own_sink;
  {
    Thread_Trace_Levels levels(Level_Trace, stool);
    EXPECT_EQ(TIFF_Read_DEFF(nullptr, r.get(), d), 1) << c.why;
  }
  EXPECT_EQ(r->g1.series_num, c.want_series) << c.why;
  EXPECT_STREQ(r->g1.series_comment, c.want_comment) << c.why;
  EXPECT_STREQ(r->g1.study_ID, c.want_study) << c.why;
  // The header fields from the DEFF record stay whatever the database says.
  EXPECT_STREQ(r->g3.patient_ID, "PID-7") << c.why;
  // Expected for the damaged databases too. It shows that the file was found, so a series number
  // of 0 comes from its contents and not from a wrong path.
  EXPECT_TRUE(sink.contains(Level_Trace, "found: " + dir.dir() + "ARCHIVEQ.DB (" + std::to_string(c.bytes.size()) +
                                             " bytes)"))
      << c.why;
  for (const auto& [level, fragment] : c.messages)
    EXPECT_TRUE(sink.contains(level, fragment)) << c.why << ": " << fragment;
}

const Db_Record Own{"IMAGE001TIF", Own_Patient, Comment_And_Study};
const Db_Record Earlier{"IMAGE000TIF", Own_Patient, "EX|NOT THIS ONE"};
// Put first in its case, it would be taken if only the file name were compared. If it were merely
// counted, the image's record would become series 3 instead of 2.
const Db_Record Other_Same_Name{"IMAGE001TIF", Other_Patient, "L2|other patient's series"};

TEST(Deff_Database, RecordOfTheImageGivesSeriesCommentAndStudy) {
  std::string bad_patient_end = Db({Own});
  // Hits the carriage return after the patient info: 34 header bytes, 29 to the start of that
  // field, 61 for its text.
  bad_patient_end[34 + 29 + 61] = 'X';
  // Two records, so that the walk would have a good one to go on to if it did not stop at the
  // first one's missing form feed.
  std::string no_form_feed = Db({Own, Own});
  no_form_feed[34 + 265] = 'X';
  std::string no_header_end = Db({Own});
  // The carriage return right after the eight characters of the first field.
  no_header_end[8] = ' ';
  std::string cut = Db({Earlier, Own, Own});
  // Of the third record 100 bytes remain. Its date field starts at 92 and takes 21 with the line
  // end, which leaves the 8 of 21 in the expected warning. The second record has already given
  // series 2 by then.
  cut.resize(34 + 266 * 2 + 100);  // the third record stops inside its date
  // The La item with its 20 characters is skipped. The EX value has 21 characters, of which 19 are
  // taken: two blanks and the letters A to Q. Stripped, 17 letters remain, and R and S are lost.
  const std::string study_cut_19 = "La|" + std::string(20, '.') + "EX|" + "  ABCDEFGHIJKLMNOPQRS";
  // Items up to the end of the application info, the last value cut by it.
  std::string walk_to_end;
  // 18 items of 6 characters make 108, and the 12 of the last item fill the 120 of the field
  // exactly, with no padding. The EX value thus has 9 characters where up to 19 could be taken,
  // and the read must end there.
  for (int k = 0; k < 18; ++k) walk_to_end += "AP|xyz";
  walk_to_end += "EX|ABCDEFGHI";
  const Db_Case cases[] = {
      {"two records of the patient, the second naming the image", Db({Earlier, Own}), nullptr, 2, "Apical view",
       "ST-42", {}},
      {"another patient's record with the image's name is neither used nor counted",
       Db({Other_Same_Name, Earlier, Own}), nullptr, 2, "Apical view", "ST-42", {}},
      {"the file name's second bar piece names the image", Db({{"0001|IMG", Own_Patient, "EX|BAR"}}),
       [](Kest_Image* r, DEFF_Record*) {
         // The name was made with strdup, so the old one is freed before the new one takes its
         // place.
         std::free(r->name);
         r->name = strdup("IMG");
       },
       1, nullptr, "BAR", {}},
      {"a study ID after a skipped item: 19 characters of its value, blanks stripped",
       Db({{"IMAGE001", Own_Patient, study_cut_19}}), nullptr, 1, nullptr, "ABCDEFGHIJKLMNOPQ", {}},
      {"fields set before the database stay", Db({Own}),
       [](Kest_Image* r, DEFF_Record*) {
         // Only the texts are kept: the series number is still set from the database, to 1 here.
         r->g1.study_ID = strdup("EARLIER");
         r->g1.series_comment = strdup("KEPT");
       },
       1, "KEPT", "EARLIER", {}},
      {"the walk stops at the end of the application info", Db({{"IMAGE001", Own_Patient, walk_to_end}}), nullptr,
       1, nullptr, "ABCDEFGHI", {}},
      {"a patient name without a given part matches no record", Db({Own}),
       [](Kest_Image*, DEFF_Record* d) { d->exam_info[2].clear(); }, 0, nullptr, nullptr, {}},
      {"a patient info of two pieces matches no record", Db({{"IMAGE001", "|DOE|JOHN", "EX|X"}}), nullptr, 0,
       nullptr, nullptr, {}},
      {"wrong first field", Db_Header(1, "00000099") + Db_Entry(Own), nullptr, 0, nullptr, nullptr,
       {{Flag_Error_Warning, "\xF1\x05WARNING:\x02 Reading DB file: Expecting \"00000022\" but got: 00000099"}}},
      {"missing line end after a record field", bad_patient_end, nullptr, 0, nullptr, nullptr,
       {{Flag_Error_Warning, "\xF1\x05WARNING:\x02 Reading DB file (patient info)"}}},
      {"missing form feed ends the walk before the record is used", no_form_feed, nullptr, 0, nullptr, nullptr,
       {{Flag_Error_Warning, "\xF1\x05WARNING:\x02 Reading DB file (FF)"}}},
      {"more records in use than the file holds: the ones read count", cut, nullptr, 2, "Apical view", "ST-42",
       {{Level_Warning, "End of File while reading: (8 /vs/ 21)"}}},
      {"the header's first field without its line end", no_header_end, nullptr, 0, nullptr, nullptr,
       {{Flag_Error_Warning, "\xF1\x05WARNING:\x02 Reading DB file (header size)"}}},
      {"a header cut short", Db_Header(1).substr(0, 25), nullptr, 0, nullptr, nullptr,
       {{Level_Warning, "End of File while reading: (5 /vs/ 6)"}}},
      {"a header without its form feed", Db_Header(0).substr(0, 32) + "\f\f", nullptr, 0, nullptr, nullptr,
       {{Flag_Error_Warning, "\xF1\x05WARNING:\x02 Reading DB file (FF/NULL)"}}},
      {"no record in use", Db({}), nullptr, 0, nullptr, nullptr, {}},
  };
  for (const Db_Case& c : cases) Read_With_Database(c);
}

TEST(Deff_Database, ListingOfTheImagesRecord) {
  testkit::Capture_Sink sink;
  Read_With_Database({"listing", Db({Earlier, Own}), nullptr, 2, "Apical view", "ST-42", {}}, Dump, &sink);
  const std::string lines[] = {
      "\x02\xF1----- ----- DEFF \"ARCHIVEQ.DB\" Header ----- -----",
      "\t\t\x02 Nb Records:            \x01 2",
      "\t\t\x02 ----- ----- ----- Record #2 (series:2) ----- ----- ----- ",
      "\t\t\x02 Record Lenght:         \x01 266",
      "\t\t\x02 filename:              \x01 IMAGE001TIF",
      "\t\t\x02 number of frames:      \x01 12",
  };
  for (const std::string& line : lines) {
    bool seen = false;
    for (const testkit::Message& m : sink.messages()) seen = seen || (m.level == Dump && m.text == line);
    EXPECT_TRUE(seen) << line;
  }
  // The walk passes the earlier record and counts it, but lists only the one that names the image.
  EXPECT_FALSE(sink.contains(Dump, "Record #1 "));
}

// A synthetic DEFF clip with the database above its folder, through the
// road a file takes: the database's series number wins over the one the
// name would give.
TEST(Deff_Clip, HeaderAndDatabaseThroughTheReadRoad) {
  // The region as the file stores it, in 32-bit words. Fractions are pairs of numerator and
  // denominator: 3 and 2 give 1.5, 1 and 50 give 0.02. Words left out stay 0.
  std::vector<uint32_t> region(32, 0);
  region[0] = 1, region[1] = 4;          // 2D, flow intensity
  region[6] = 3, region[7] = 1;          // max x, y
  region[12] = 3, region[13] = 3;        // cm
  region[15] = 3, region[16] = 2;        // reference value x 1.5
  region[21] = 1, region[22] = 100;      // delta x 0.01
  region[23] = 1, region[24] = 50;       // delta y 0.02
  // The transducer frequency is stored in Hz and comes out divided by 1000, as 3500.
  region[27] = 3500000, region[28] = 4000;
  tiff_clips::Deff_Clip clip;
  clip.sub_extra = {tiff_clips::Deff_Exam_Info({"PID-7", "DOE", "JOHN", "", "CARDIAC", "REST", ""}),
                    tiff_clips::Deff_Machine(0x400E, {"ACME US", "Sono 9", "4.2"}),
                    tiff_writer::Long(0x9002, region)};
  testkit::Temp_Dir dir;
  dir.write("ARCHIVEQ.DB", Db({Earlier, Own}));
  // The clip lies one folder below the database. Its name without the extension matches the
  // IMAGE001TIF of the second record.
  const std::string path = dir.write("clips/IMAGE001.tif", tiff_clips::Deff_File(clip));
  testkit::Capture_Sink sink;
  // The checks sit in the callback, where a failed ASSERT leaves only the callback. Without this
  // flag a read that did not reach it would pass unnoticed.
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const Kest_Image* r = l[0];
    seen = true;
    Expect_Exam(r);
    ASSERT_EQ(r->g4.us.nb_region, 1);
    // The stored 4 has become the DICOM code 8, as in the data type table above.
    EXPECT_EQ(r->g4.us.region[0].data_type, 8);
    EXPECT_EQ(r->g4.us.region[0].physical_units_x, 3);
    EXPECT_FLOAT_EQ(r->g4.us.region[0].ref_value_x, 1.5f);
    EXPECT_FLOAT_EQ(r->g4.us.region[0].physical_delta_y, 0.02f);
    EXPECT_EQ(r->g4.us.region[0].transducer_frequency, 3500u);
    // The digits of IMAGE001 would give 1, so 2 can be told apart as the database's answer.
    EXPECT_EQ(r->g1.series_num, 2);
    EXPECT_STREQ(r->g1.series_comment, "Apical view");
    EXPECT_STREQ(r->g1.study_ID, "ST-42");
    EXPECT_EQ(r->res_t, 2);
  }, Image_Format_Id::Tiff);
  EXPECT_TRUE(a.header);
  EXPECT_TRUE(seen);
}

}  // namespace
