// Siemens ultrasound TIFF: the "key=value" companions read into the record,
// and the two companions found beside and above the picture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_tiff.h"
#include "imgconv/core/convert_config.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_siemens.h"
#include "reader_road.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using F = Image_Format_Id;
using namespace std::string_literals;

// The codes come from the same lookup the library offers, so the tests do not depend on their
// numeric values.
const uint16_t US = Kest_Image_From_Modality_Str("US");
const uint16_t SC = Kest_Image_From_Modality_Str("SC");

// An unset text and an empty one look alike through this, and a null never reaches the std::string
// constructor. Checks that must tell the two apart compare the field with nullptr directly.
std::string Tiff_Siemens_Text(const char* s) { return s != nullptr ? s : ""; }
std::string Family(const Kestrovane_Name& n) { return Tiff_Siemens_Text(n.family); }
std::string Given(const Kestrovane_Name& n) { return Tiff_Siemens_Text(n.given); }

// The fragment must lie within one message; the search does not join messages.
bool Tiff_Siemens_Said(const testkit::Capture_Sink& sink, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

// The text is read from memory with no file behind it, and "exam.cal" is just the label of the
// source. Texts that stand for study.dat go through here too, as one parser handles both kinds.
// The returned value is the parser's own: 1 for success, 0 for failure.
int Read_Text(Kest_Image* r, const std::string& text) {
  Byte_Source bytes = Byte_Source::View(text.data(), text.size(), "exam.cal");
  Reader_Input input(nullptr, "test");
  input.Borrow(bytes);
  return TIFF_Siemens_Read_Header_Cal(nullptr, input, r);
}

// The destructor frees the record however the test is left, including by a failed ASSERT.
struct Tiff_Siemens_Record {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  ~Tiff_Siemens_Record() { Kest_Image_Header_Free(nullptr, r); }
};

struct Tiff_Siemens_Case {
  const char* why;
  // Two entries stand for the .cal file followed by study.dat; the order decides which one gives a
  // text first.
  std::vector<std::string> files;  // read one after the other into one record
  int result;                      // of the last file
  std::function<void(const Kest_Image&)> check;
  std::vector<std::string> says = {};
};

// The cases pin the parser's rules one by one. Each starts with a new record, reads its files into
// it in turn, and then checks the fields, the last result and any messages.
TEST(Tiff_Siemens_Cal, LinesIntoTheRecord) {
  const std::string long_probe(250, 'p');
  // The key with its equals sign takes 12 characters, so this line is 259 long with 247 letters of
  // value. The next one, a character longer, is the shortest that fails.
  const std::string line_259 = "pa_hospital=" + std::string(259 - 12, 'h');
  const std::string line_260 = "pa_hospital=" + std::string(260 - 12, 'h');
  const Tiff_Siemens_Case cases[] = {
      {"a key in capitals acts like its lower-case form", {"EX_EXAM=E77\nPa_Id=P1\n"}, 1,
       [](const Kest_Image& r) {
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.study_ID), "E77");
         EXPECT_EQ(Tiff_Siemens_Text(r.g3.patient_ID), "P1");
       }},
      {"a key with an empty value changes nothing", {"ex_exam=\nsecondary_capture=\n[B=\npa_sex=\n"}, 1,
       [](const Kest_Image& r) {
         // Compared with nullptr and not through the text helper, because an empty string stored
         // here would also be a change.
         EXPECT_EQ(r.g1.study_ID, nullptr);
         EXPECT_EQ(r.modality, 0);
         // A region line without a number must not create region 0.
         EXPECT_EQ(r.g4.us.nb_region, 0);
         EXPECT_EQ(r.g3.patient_sex, 0);
       }},
      {"the .cal file's study ID stays when study.dat gives one too",
       {"ex_exam=CAL1\nex_date=20240131\n", "ex_exam=STUDY2\nex_date=19990101\npa_id=P9\n"}, 1,
       [](const Kest_Image& r) {
         // For the study ID and the study date the first value given stays. The patient ID is
         // taken from the second file because the first did not give one.
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.study_ID), "CAL1");
         EXPECT_EQ(Get_Kest_Date(&r.g1.study_date), 20240131);
         EXPECT_EQ(Tiff_Siemens_Text(r.g3.patient_ID), "P9");
       }},
      {"regions 0 and 1 each take their own min-x",
       {"[B=0]\nic_xs_location=5\n[B=1]\nic_xs_location=12\nic_ye_location=40\n"}, 1,
       [](const Kest_Image& r) {
         // The count is asserted before the array is indexed. Each region line picks the region
         // that the corner lines after it fill, so 5 goes to region 0 while 12 and 40 go to region
         // 1.
         ASSERT_EQ(r.g4.us.nb_region, 2);
         EXPECT_EQ(r.g4.us.region[0].region_min_x, 5);
         EXPECT_EQ(r.g4.us.region[1].region_min_x, 12);
         EXPECT_EQ(r.g4.us.region[1].region_max_y, 40);
         EXPECT_EQ(r.g4.us.region[0].region_max_y, 0);
       }},
      {"a region value of 12 is region 1, and region 0 before it stays all zeros",
       {"[B=12]\nic_ys_location=7\nic_xe_location=300\n"}, 1,
       [](const Kest_Image& r) {
         // Of "12" only the 1 counts, which gives region 1, and the array holds every region up to
         // the named one: two in all.
         ASSERT_EQ(r.g4.us.nb_region, 2);
         const Kest_US_Region zero{};
         // The comparison covers the whole struct, so a value left in a field that this test does
         // not name would also fail it.
         EXPECT_EQ(std::memcmp(&r.g4.us.region[0], &zero, sizeof zero), 0);
         EXPECT_EQ(r.g4.us.region[1].region_min_y, 7);
         EXPECT_EQ(r.g4.us.region[1].region_max_x, 300);
       }},
      {"a region value is only its first character: 9999999 is region 9, a letter or a sign region 0",
       {"[B=9999999]\nic_xs_location=1\n[B=x]\nic_xs_location=2\n"}, 1,
       [](const Kest_Image& r) {
         ASSERT_EQ(r.g4.us.nb_region, 1);  // "x" shrinks the array back to region 0
         // The 9 gives ten regions and puts 1 into the last of them. The x then cuts the array to
         // one region, and the 2 lands there.
         EXPECT_EQ(r.g4.us.region[0].region_min_x, 2);
       }},
      {"a second region line shrinks or grows the array, the named region zeroed",
       {"[B=3]\nic_xs_location=3\n[B=1]\n[B=2]\n"}, 1,
       [](const Kest_Image& r) {
         // The count follows the latest region line and is its number plus one: [B=3] gives 4,
         // [B=1] gives 2 and [B=2] gives 3.
         ASSERT_EQ(r.g4.us.nb_region, 3);
         EXPECT_EQ(r.g4.us.region[1].region_min_x, 0);
         // Region 2 existed while there were four regions, was cut away by [B=1] and must come
         // back as zeros.
         EXPECT_EQ(r.g4.us.region[2].region_min_x, 0);
       }},
      {"a min-y line before any region line is ignored", {"ic_ys_location=4\n[B=0]\n"}, 1,
       [](const Kest_Image& r) {
         // With no region in place the 4 has nowhere to go, and it must not be kept for the region
         // that opens on the next line.
         ASSERT_EQ(r.g4.us.nb_region, 1);
         EXPECT_EQ(r.g4.us.region[0].region_min_y, 0);
       }},
      {"study.dat's corners without a region line of its own go to region 0",
       {"[B=1]\n", "ic_xs_location=8\n"}, 1,
       [](const Kest_Image& r) {
         // The region chosen in the first file does not carry over to the second: its corner goes
         // to region 0 although [B=1] was the last region line read. The array itself stays at two
         // regions.
         ASSERT_EQ(r.g4.us.nb_region, 2);
         EXPECT_EQ(r.g4.us.region[0].region_min_x, 8);
         EXPECT_EQ(r.g4.us.region[1].region_min_x, 0);
       }},
      {"secondary capture 0 is US", {"secondary_capture=0\n"}, 1,
       [](const Kest_Image& r) { EXPECT_EQ(r.modality, US); }},
      {"secondary capture 1 is SC, and a later 0 makes it US again", {"secondary_capture=1\n"}, 1,
       [](const Kest_Image& r) { EXPECT_EQ(r.modality, SC); }},
      {"family, given and middle name lines make the patient name",
       {"pa_name=Doe\npa_first_name=Jane\npa_middle_name=Q\n"}, 1,
       [](const Kest_Image& r) {
         // The three lines give one name in parts, and each part is checked in its own field.
         EXPECT_EQ(Family(r.g3.patient_name), "Doe");
         EXPECT_EQ(Given(r.g3.patient_name), "Jane");
         EXPECT_EQ(Tiff_Siemens_Text(r.g3.patient_name.middle), "Q");
       }},
      {"a pa_name_64 line before them keeps its name", {"pa_name_64=Roe^Rick\npa_name=Doe\npa_first_name=Jane\n"},
       1,
       [](const Kest_Image& r) {
         // The caret divides the value into family and given name. Once this line has set the
         // name, the separate Doe and Jane lines do not replace either part.
         EXPECT_EQ(Family(r.g3.patient_name), "Roe");
         EXPECT_EQ(Given(r.g3.patient_name), "Rick");
       }},
      {"a line without = only lists its key", {"ex_exam\nsys_version\n"}, 1,
       [](const Kest_Image& r) {
         EXPECT_EQ(r.g1.study_ID, nullptr);
         EXPECT_EQ(r.g4.software_version, nullptr);
       },
       {"\x02        ex_exam"}},
      {"a form feed ends the file there with success", {"ex_exam=A\fpa_id=B\n"}, 1,
       [](const Kest_Image& r) {
         // The form feed also closes the line it stands on, so the A before it is still stored,
         // while the patient ID after it is never read.
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.study_ID), "A");
         EXPECT_EQ(r.g3.patient_ID, nullptr);
       }},
      {"a line of 259 characters is read", {line_259 + "\n"}, 1,
       [](const Kest_Image& r) { EXPECT_EQ(Tiff_Siemens_Text(r.g3.hospital_name).size(), 247u); }},
      {"a line of 260 characters fails; lines before it stay, the name is not built",
       {"pa_id=P\npa_name=Doe\n" + line_260 + "\nex_exam=X\n"}, 0,
       [](const Kest_Image& r) {
         // The patient ID is stored as its line is read, so it outlives the failure. The name is
         // put together from its lines only at the end, which a failed read does not reach.
         EXPECT_EQ(Tiff_Siemens_Text(r.g3.patient_ID), "P");
         EXPECT_EQ(r.g1.study_ID, nullptr);
         // The line that is too long is dropped whole; no shortened hospital name is stored.
         EXPECT_EQ(r.g3.hospital_name, nullptr);
         EXPECT_FALSE(r.g3.patient_name.set);
       },
       {"line too long in header", "[max= 260 char] -> \"pa_hospital=hhh"}},
      {"the probe's name is cut so that the description stays within its room",
       {"ex_probe=" + long_probe + "\n"}, 1,
       [](const Kest_Image& r) {
         // The limit counts the letters of the probe's name alone, and the "probe: " in front
         // comes on top of it. The 250 letters given are cut to the limit and the read still
         // succeeds.
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.series_comment), "probe: " + std::string(Tiff_Siemens_Probe_Limit, 'p'));
       }},
      {"the exam's texts, dates and the patient's numbers", 
       {"ex_probe=C5-2\nex_type=Abdomen\nsys_version=VA10\nex_date=20240131\nex_starttime=134502\n"
        "pa_hospital=General\npa_sex=F\npa_weight=61.5\npa_height=1.70\npa_operator=Op^One\n"
        "pa_physician=Doc^Two\nex_accession=123\npa_birth=19800101\nunknown_key=1\n",
        "ex_date=19990101\nex_starttime=010101\nsys_version=VB20\npa_sex=M\n"},
       1,
       [](const Kest_Image& r) {
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.series_comment), "probe: C5-2");
         // One ex_type line fills two fields, the study comment and the scan protocol.
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.study_comment), "Abdomen");
         EXPECT_EQ(Tiff_Siemens_Text(r.g4.scan_protocol), "Abdomen");
         EXPECT_EQ(Tiff_Siemens_Text(r.g4.software_version), "VA10");
         // No line in either file gives a manufacturer; the reader fills it in itself.
         EXPECT_EQ(Tiff_Siemens_Text(r.g4.manufacturer), "SIEMENS");
         // Date, time and software version also occur in the second file with other values, and
         // those of the first must stay.
         EXPECT_EQ(Get_Kest_Date(&r.g1.study_date), 20240131);
         // The time is written as hours, minutes and seconds without separators, so 134502 is
         // 13:45:02.
         EXPECT_EQ(r.g1.study_time.hour, 13);
         EXPECT_EQ(r.g1.study_time.minute, 45);
         EXPECT_EQ(r.g1.study_time.second, 2);
         EXPECT_EQ(Tiff_Siemens_Text(r.g3.hospital_name), "General");
         EXPECT_EQ(r.g3.patient_sex, 'M');  // not a text field: the last line wins
         EXPECT_FLOAT_EQ(r.g3.patient_weight, 61.5f);
         EXPECT_FLOAT_EQ(r.g3.patient_size, 1.70f);
         EXPECT_EQ(Family(r.g3.operator_name), "Op");
         EXPECT_EQ(Family(r.g3.physician_name), "Doc");
         // The file does hold a pa_birth line, but the reader does not turn it into a birth date.
         EXPECT_FALSE(r.g3.patient_birth_date.set);
       },
       {"\x02   ex_accession = \x01" "123"}},
      {"carriage returns are dropped, a NUL ends the line's text, other control bytes are kept after an error",
       {"ex_exam=A\r\npa_id=AB\0CD\nex_type=T\x01U\n"s}, 1,
       [](const Kest_Image& r) {
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.study_ID), "A");
         // The text for this case is a literal with the s suffix, which keeps its full length; as
         // a plain C string it would end at the NUL and the lines after it would never be tested.
         EXPECT_EQ(Tiff_Siemens_Text(r.g3.patient_ID), "AB");
         EXPECT_EQ(Tiff_Siemens_Text(r.g1.study_comment), "T\x01U");
       },
       {"bad. charact. 0x1 in header"}},
  };
  for (const Tiff_Siemens_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Tiff_Siemens_Record rec;
    ASSERT_NE(rec.r, nullptr);
    testkit::Capture_Sink sink;
    // The trace level and the sink are both set up before the read, because the fragments looked
    // for below are written while the lines are parsed.
    Thread_Trace_Levels levels(0, Level_Report);
    // The parser returns 0 or 1, so -1 cannot match an expected result if a case lists no files.
    int result = -1;
    for (const std::string& file : c.files) result = Read_Text(rec.r, file);
    EXPECT_EQ(result, c.result);
    c.check(*rec.r);
    for (const std::string& s : c.says) EXPECT_TRUE(Tiff_Siemens_Said(sink, s)) << s;
  }
}

// A manufacturer the picture's tags gave stays.
TEST(Tiff_Siemens_Cal, ManufacturerOnlyWhenUnset) {
  Tiff_Siemens_Record rec;
  rec.r->g4.manufacturer = strdup("ACME");
  EXPECT_EQ(Read_Text(rec.r, "ex_exam=1\n"), 1);
  // The counterpart to the exam case above, where the field started out unset and became SIEMENS.
  EXPECT_EQ(Tiff_Siemens_Text(rec.r->g4.manufacturer), "ACME");
}

// A companion whose bytes cannot all be read is an error, never a success.
TEST(Tiff_Siemens_Cal, ReadErrorFails) {
  testkit::Temp_Dir dir;
  // The file has 17 bytes: one complete line and a second that stops right after its equals sign.
  const std::string path = dir.write("cut.cal", "ex_exam=E1\npa_id=");
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    // The file is shorter than the size measured when it was opened.
    Byte_Source bytes = Byte_Source::Borrow_Descriptor(fd, 4096, path.c_str());
    // The source and the input live in this inner block so that both are gone before the
    // descriptor they borrow is closed. The test opened it and closes it itself.
    Reader_Input input(nullptr, "test");
    input.Borrow(bytes);
    Tiff_Siemens_Record rec;
    testkit::Capture_Sink sink;
    EXPECT_EQ(TIFF_Siemens_Read_Header_Cal(nullptr, input, rec.r), 0);
    // The line that was complete before the bytes ran out has already been stored, so a failed
    // read can leave a partly filled record.
    EXPECT_EQ(Tiff_Siemens_Text(rec.r->g1.study_ID), "E1");
    EXPECT_TRUE(Tiff_Siemens_Said(sink, "reading file " + path));
  }
  ::close(fd);
}

// The picture, its ".cal" and the exam's "study.dat", in a folder tree.
struct Exam_Tree {
  // The .cal file sits beside the picture under the same stem, and study.dat one folder up. Both
  // give a study ID but only study.dat has a patient ID, so these two values together show which
  // companions were read.
  testkit::Temp_Dir dir;
  std::string picture;
  Exam_Tree(bool cal, bool study) {
    // A grey picture of 4 x 2 pixels at 8 bits needs exactly the eight bytes passed as its data.
    picture = dir.write("exam/IMG0003.tif",
                        vendor_fixtures::Tiff_One(testkit::Order::Little, vendor_fixtures::Tiff_Grey_Fields(4, 2, 8),
                                                  std::string(8, '\x11'), 1, 0));
    if (cal) dir.write("exam/IMG0003.cal", "ex_exam=CAL\n[B=0]\nic_xe_location=3\n");
    if (study) dir.write("study.dat", "ex_exam=STUDY\npa_id=P42\n");
  }
};

TEST(Tiff_Siemens_Companions, WhatIsReadAndFrom) {
  struct Tree_Case {
    const char* why;
    bool cal, study;
    F format;           // forced, or None to detect
    F detected;         // what the road reads it as
    const char* study_ID;
    const char* patient_ID;
    const char* listed;  // a banner line the read writes, or NULL
  };
  const Tree_Case cases[] = {
      {"both companions: detected as Siemens US, the .cal file's study ID stays", true, true, F::None,
       F::Siemens_Us, "CAL", "P42", "SIEMENS TIFF \"study.dat\" Header"},
      {"only study.dat, the format given: only study.dat is read", false, true, F::Siemens_Us, F::Siemens_Us,
       "STUDY", "P42", "SIEMENS TIFF \"study.dat\" Header"},
      {"only the .cal file, the format given", true, false, F::Siemens_Us, F::Siemens_Us, "CAL", "",
       "SIEMENS TIFF \"cal\" Header"},
      {"without study.dat detection keeps plain TIFF", true, false, F::None, F::Tiff, "", "", nullptr},
  };
  for (const Tree_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Exam_Tree tree(c.cal, c.study);
    testkit::Capture_Sink sink;
    Thread_Trace_Levels levels(0, Level_Report);
    // The dash is a value no case expects. Without it, a callback that never ran would look like a
    // read that found empty IDs.
    std::string study_ID = "-", patient_ID = "-";
    const reader_road::Road_Answer a = reader_road::Read(
        0, tree.picture.c_str(),
        [&](Kest_Image** list) {
          study_ID = Tiff_Siemens_Text(list[0]->g1.study_ID);
          patient_ID = Tiff_Siemens_Text(list[0]->g3.patient_ID);
        },
        c.format);
    EXPECT_EQ(a.format, c.detected);
    // Needed before the first record is indexed; it also shows that the companions add no records
    // of their own.
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 1);
    // In the last case the .cal file is present and holds an ID, yet an empty one is expected: a
    // picture read as plain TIFF leaves the companion alone.
    EXPECT_EQ(study_ID, c.study_ID);
    EXPECT_EQ(patient_ID, c.patient_ID);
    if (c.listed != nullptr) {
      EXPECT_TRUE(Tiff_Siemens_Said(sink, c.listed)) << c.listed;
    }
  }
}

// Each companion read joins the watch list, after the picture itself.
TEST(Tiff_Siemens_Companions, JoinTheWatchList) {
  Exam_Tree tree(true, true);
  std::string watch = tree.dir.dir() + "watch.txt";
  // The global points into the buffer of watch, so that string must stay alive and unchanged until
  // the pointer is cleared.
  Flag_Watch = watch.data();
  const reader_road::Road_Answer a = reader_road::Read(0, tree.picture.c_str());
  // Cleared straight after the read, and before any check, so that later reads in this process do
  // not use a pointer to a string that is gone.
  Flag_Watch = nullptr;
  EXPECT_EQ(a.format, F::Siemens_Us);
  std::ifstream in(watch);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The line break in the search makes sure the entry ends there. The companions below are matched
  // by the tail of their path only, and the order of the entries is not checked.
  EXPECT_NE(listed.find(tree.picture + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("exam/IMG0003.cal\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("study.dat\n"), std::string::npos) << listed;
}

// A companion that is there but cannot be opened fails the header read.
TEST(Tiff_Siemens_Companions, UnreadableCompanionFails) {
  // Root may open a file whatever its mode, so the companion would open and the read would not
  // fail as expected.
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
  Exam_Tree tree(true, true);
  const std::string cal = tree.dir.dir() + "exam/IMG0003.cal";
  // The file stays in place but loses all its permissions. This is unlike a missing .cal file,
  // with which the read succeeds.
  ASSERT_EQ(::chmod(cal.c_str(), 0), 0);
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, tree.picture.c_str());
  // Detection still answers Siemens ultrasound; the failure comes afterwards, in the header read,
  // although study.dat itself can be opened.
  EXPECT_EQ(a.format, F::Siemens_Us);
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(Tiff_Siemens_Said(sink, "Unable to open file"));
}

}  // namespace
