// The Varian FDF reader beyond the fixture table: its parameter files in
// the two folders, the rules map into the conversion rules' registers, no
// state from one read to the next, and damaged headers and parameter files.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_varian.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/rules_vars.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/varian.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/identity.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using vendor_fixtures::Procpar_Entry;
using vendor_fixtures::Varian_Fdf;
using vendor_fixtures::Varian_Procpar;

// The one-byte constructor is needed because std::string("\0") would stop at the zero and be
// empty. Small_Fdf puts this byte between the header statements and the samples, where
// HeadersThatEndBadly puts nothing or only blanks.
std::string Nul() { return std::string(1, '\0'); }

// A 2 x 2 image of 8-bit samples after `statements`.
std::string Small_Fdf(const std::string& statements) {
  // The statements of a case follow the three fixed ones, so a case can state storage or bits
  // again and have its own value read last. "abcd" is exactly the 2 x 2 x 1 bytes the fixed part
  // asks for; a case that widens the samples leaves the file short of pixels.
  return Varian_Fdf("char  *storage = \"char\";\nfloat  bits = 8;\nfloat  matrix[] = {2, 2};\n" + statements, Nul(),
                    "abcd");
}

// Reads `path` the program's way; `look` sees the record.
reader_road::Road_Answer Read_With(const std::string& path, const std::function<void(const Kest_Image*)>& look) {
  // A size of 0 goes with a path; the header rules tests hand the same function a byte count and a
  // buffer instead. The record is looked at inside the callback, so a test copies out what it
  // wants to compare afterwards.
  return reader_road::Read(0, path.c_str(), [&](Kest_Image** l) { look(l[0]); });
}

// Turns origin, field of view and the two orientation vectors into one text, so two reads can be
// compared with a single string comparison and a mismatch prints all twelve numbers. %g keeps six
// significant digits, so smaller differences do not show.
std::string Geometry_Of(const Kest_Image* r) {
  char text[256];
  // A float printed with %g takes at most 12 characters, as in -3.40282e+38. Twelve of them plus
  // 23 characters of labels and blanks make 167, which fits the 256 with the closing zero.
  std::snprintf(text, sizeof text, "org %g %g %g fov %g %g %g h %g %g %g v %g %g %g", r->g1.org.x, r->g1.org.y,
                r->g1.org.z, r->g1.fov.x, r->g1.fov.y, r->g1.fov.z, r->g1.orient_h.x, r->g1.orient_h.y,
                r->g1.orient_h.z, r->g1.orient_v.x, r->g1.orient_v.y, r->g1.orient_v.z);
  return text;
}

// Units, origin and location of one file never reach the next: a file that
// states none of them reads the same after one that states them all.
TEST(Varian, GeometryDoesNotLeakFromOneReadToTheNext) {
  testkit::Temp_Dir dir;
  // Three units, an origin, a location and a third extent: everything the second file leaves out.
  // The orientation differs as well, so the two geometry texts cannot agree by chance.
  const std::string full = dir.write(
      "full.fdf", Small_Fdf("char  *abscissa[] = {\"cm\", \"cm\", \"cm\"};\nfloat  span[] = {2.0, 2.0, 0.5};\n"
                            "float  origin[] = {1.0, 2.0, 3.0};\nfloat  location[] = {0.5, 0.5, 0.25};\n"
                            "float  orientation[] = {1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0};\n"));
  const std::string bare = dir.write(
      "bare.fdf", Small_Fdf("float  span[] = {2.0, 2.0};\nfloat  orientation[] = {0.0,1.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0};\n"));
  std::string alone, after, first;
  // The order is the test: the bare file is read once for its own answer, then the full file, then
  // the bare one again. Anything the full read left behind would show as a difference between
  // `after` and `alone`.
  EXPECT_TRUE(Read_With(bare, [&](const Kest_Image* r) { alone = Geometry_Of(r); }).header);
  EXPECT_TRUE(Read_With(full, [&](const Kest_Image* r) { first = Geometry_Of(r); }).header);
  EXPECT_TRUE(Read_With(bare, [&](const Kest_Image* r) { after = Geometry_Of(r); }).header);
  EXPECT_EQ(after, alone);
  // Shows that the full file really gives another geometry; if both files read alike, the
  // comparison above would hold even with state carried over.
  EXPECT_NE(first, alone);
}

// The same two files on several threads at once answer as they do alone.
TEST(Varian, ReadsOnSeveralThreadsAnswerAsAlone) {
  testkit::Temp_Dir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    // Even files are in cm and odd ones in mm, so the same span of 2.0 stands for lengths ten
    // times apart. A unit taken from a read on another thread would change the printed field of
    // view.
    const std::string units = i % 2 ? "mm" : "cm";
    paths.push_back(dir.write("t" + std::to_string(i) + ".fdf",
                              Small_Fdf("char  *abscissa[] = {\"" + units + "\", \"" + units +
                                        "\"};\nfloat  span[] = {2.0, 3.0};\nfloat  location[] = {1.0, 1.0, 1.0};\n"
                                        "float  orientation[] = {1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0};\n")));
  }
  std::vector<std::string> alone;
  // Filled on one thread before the others start, in path order, so alone[i] is the answer for
  // paths[i]. That pairing rests on the callback adding one text for each read.
  for (const std::string& p : paths) (void)Read_With(p, [&](const Kest_Image* r) { alone.push_back(Geometry_Of(r)); });
  // Sized before the threads start, so the outer vector does not move while they run. Thread t
  // appends only to seen[t], which is why no lock is needed.
  std::vector<std::vector<std::string>> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t starts at file t and steps through the four in turn: thread 3 reads files 3, 0,
      // 1, 2 and so on. Neighbouring threads thus tend to be on files with different units at the
      // same time.
      for (int n = 0; n < 20; ++n)
        (void)Read_With(paths[(n + t) % 4], [&](const Kest_Image* r) { seen[t].push_back(Geometry_Of(r)); });
    });
  // The results are compared only after all threads have joined; reading `seen` earlier would race
  // with the appends.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int n = 0; n < 20; ++n) EXPECT_EQ(seen[t][n], alone[(n + t) % 4]) << "thread " << t << " read " << n;
}

// "studypar" one folder up is read before "procpar" beside the image:
// texts and numbers tested for 0 keep the first value, codes, dates and
// ages the last; the header's own study id fills only what is still empty.
// A 3D image of four counts and 8-byte samples whose product wraps 64 bits
// to 1,832 bytes: the size is held against the file without the wrap, and
// the read fails before a plane of 20 GB is taken.
TEST(Varian, PixelSizeThatWrapsFailsTheRead) {
  testkit::Temp_Dir dir;
  // One plane is 61369 x 41387 x 8 = 20,319,030,424 bytes. Times 39279 x 23113 that is 2^64 +
  // 1832, so a 64-bit product keeps just 1832. The file carries 2048 bytes of samples, more than
  // that, so a check on the wrapped size would let the read go on.
  const std::string path = dir.write(
      "wrap.fdf", Varian_Fdf("char  *storage = \"char\";\nfloat  bits = 64;\nfloat  rank = 3;\n"
                             "float  matrix[] = {61369, 41387, 39279, 23113};\n",
                             Nul(), std::string(2048, 'a')));
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  // The header itself is accepted and gives one record; it is the pixel read that has to fail. The
  // assertion also guards the index in the next line.
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "End of File while reading"));
}

// The two parameter files and the header disagree on purpose, so each expected value tells which
// source won. The name stays Smith^Anna from the upper folder, while the age becomes 41 from the
// folder of the image.
TEST(Varian, StudyparThenProcpar) {
  testkit::Temp_Dir dir;
  // Written to the temp folder itself, while procpar and the image go into acq.img below it.
  // Moving either file breaks the lookup, which starts from the image's folder.
  dir.write("studypar", Varian_Procpar({{"name 2 2 0 0 0 2 1 8 1 64", "1 \"Smith^Anna\"", "0"},
                                        {"studyid_ 2 2 0 0 0 2 1 8 1 64", "1 \"s_2007\"", "0"},
                                        {"age 1 1 0 0 0 2 1 8 1 64", "1 40", "0"},
                                        {"weight 1 1 0 0 0 2 1 8 1 64", "1 60000", "0"},
                                        {"birthday 2 2 0 0 0 2 1 8 1 64", "1 \"19670102\"", "0"}}));
  dir.write("acq.img/procpar",
            Varian_Procpar({{"name 2 2 0 0 0 2 1 8 1 64", "1 \"Jones^Bert\"", "0"},
                            {"age 1 1 0 0 0 2 1 8 1 64", "1 41", "0"},
                            {"weight 1 1 0 0 0 2 1 8 1 64", "1 90000", "0"},
                            {"height 1 1 0 0 0 2 1 8 1 64", "1 172", "0"},
                            {"ident 2 2 0 0 0 2 1 8 1 64", "1 \"P-17\"", "0"},
                            {"time_run 2 2 0 0 0 2 1 8 1 64", "1 \"20070315T121314\"", "0"},
                            {"rfcoil 2 2 0 0 0 2 1 8 1 64", "1 \"vol_coil\"", "0"},
                            {"rcvcoil 2 2 0 0 0 2 1 8 1 64", "1 \"\"", "0"},
                            {"operator_ 2 2 0 0 0 2 1 8 1 64", "1 \"vnmr1\"", "0"}}));
  // The header names a third study id, but "s_2007" from studypar is already in place and must
  // survive.
  const std::string image = dir.write("acq.img/slice001.fdf", Small_Fdf("char  *studyid = \"s_header\";\n"));
  // The expectations run inside the callback, so a read that failed before reaching it would pass
  // silently. The flag, checked at the end, rules that out.
  bool seen = false;
  const auto a = Read_With(image, [&](const Kest_Image* r) {
    seen = true;
    EXPECT_STREQ(r->g3.patient_name.family, "Smith");
    EXPECT_STREQ(r->g1.study_ID, "s_2007");
    EXPECT_EQ(r->g3.patient_age_years, 41);
    // The weight is divided by 1000 and the height by 100: 60000 gives 60.0 and 172 gives 1.72.
    // The 90000 of the second file is ignored because a weight is already set.
    EXPECT_FLOAT_EQ(r->g3.patient_weight, 60.0f);
    EXPECT_FLOAT_EQ(r->g3.patient_size, 1.72f);
    EXPECT_STREQ(r->g3.patient_ID, "P-17");
    EXPECT_STREQ(r->g4.mr.transmitting_coil, "vol_coil");
    // The entry is present with an empty text, "1 \"\"", and must leave the pointer null rather
    // than store an empty string.
    EXPECT_EQ(r->g4.mr.receiving_coil, nullptr);
    EXPECT_TRUE(Name_Is_Set(&r->g3.operator_name));
    EXPECT_NE(r->g1.image_date.year, 0);
    // Only studypar states a birthday, so this also shows that reading procpar afterwards does not
    // clear what it does not mention.
    EXPECT_NE(r->g3.patient_birth_date.year, 0);
  });
  EXPECT_TRUE(a.header);
  EXPECT_TRUE(seen);
}

// A parameter file that is there but cannot be read fails the header read.
TEST(Varian, UnreadableProcparFailsTheRead) {
  // Mode bits do not stop root, so under root the chmod below would leave the file readable and
  // the expected failure could not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  testkit::Temp_Dir dir;
  const std::string procpar = dir.write("procpar", "name 2 2\n1 \"x\"\n0\n");
  ASSERT_EQ(chmod(procpar.c_str(), 0), 0);
  testkit::Capture_Sink sink;
  // The image is a sound one, so the failed header read can come only from the parameter file
  // beside it. A missing file is different: most tests here have no procpar and still read.
  EXPECT_FALSE(reader_road::Read(0, dir.write("a.fdf", Small_Fdf("")).c_str()).header);
  EXPECT_TRUE(sink.contains(Level_Warning, "Unable to open file"));
}

// Values of one parameter file entry, read alone.
struct Values_Case {
  const char* why;
  std::string text;
  // The count from the start of the entry, which the function returns. It can exceed the number of
  // values collected, as when the file runs out or the list is full; a negative count is returned
  // as 0.
  int stated;
  std::vector<std::string> values;
  // True when the file, or a form feed taken as its end, comes before the stated count is met. It
  // stays false when the group is complete, even if nothing follows it.
  bool end;
};

TEST(Varian, ProcparValueGroups) {
  // With its quotes the text is 102 characters long. Only the first 79 are kept, that is the
  // opening quote and 78 x's, so the closing quote is lost.
  const std::string long_text = "\"" + std::string(100, 'x') + "\"";
  std::string many = "1200";
  // A line break comes before 0, 100, 200 and so on, so the count stands alone on the first line
  // and twelve lines of a hundred values follow. This keeps every line short while the group as a
  // whole exceeds the list's limit.
  for (int i = 0; i < 1200; ++i) many += (i % 100 == 0 ? "\n" : " ") + std::to_string(i);
  const Values_Case cases[] = {
      {"values over two lines", "3 1 2\n3\nnext\n", 3, {"1", "2", "3"}, false},
      {"texts with blanks stay whole", "2 \"a b\" \"c\"\n", 2, {"\"a b\"", "\"c\""}, false},
      {"an escaped quote stays inside", "1 \"say \\\"hi\\\"\"\n", 1, {"\"say \\\"hi\\\"\""}, false},
      {"an unclosed text runs to the line's end", "1 \"open {nested {braces}\n", 1, {"\"open {nested {braces}"}, false},
      {"an empty line", "\nrest\n", 0, {}, false},
      {"no values", "0\n", 0, {}, false},
      {"a count the file never reaches", "999999999 1\n2", 999999999, {"1", "2"}, true},
      {"a form feed ends the file", "2 1\f2\n", 2, {"1"}, true},
      {"a long text is cut", "1 " + long_text + "\n", 1, {long_text.substr(0, 79)}, false},
      {"a negative count", "-5 1\n", 0, {}, false},
  };
  for (const Values_Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    Reader_Input input(nullptr, "test");
    ASSERT_TRUE(input.Open_File(dir.write("values", c.text)));
    // Fresh for each case, so an end reported by an earlier case cannot satisfy a later one.
    bool end = false;
    std::vector<std::string> values;
    EXPECT_EQ(Varian_Read_Procpar_Values(input, &end, &values), c.stated);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(end, c.end);
  }
  testkit::Temp_Dir dir;
  Reader_Input input(nullptr, "test");
  ASSERT_TRUE(input.Open_File(dir.write("values", many + "\n")));
  bool end = false;
  std::vector<std::string> values;
  // The stated count comes back in full although the list stops at Varian_Value_Most. The last
  // value kept is "999" and counting began at 0, so the first thousand are kept and the later 200
  // dropped.
  EXPECT_EQ(Varian_Read_Procpar_Values(input, &end, &values), 1200);
  EXPECT_EQ(values.size(), Varian_Value_Most);
  EXPECT_EQ(values.back(), "999");
}

// One parameter read into a fresh record.
struct Parameter_Case {
  const char* why;
  std::string file;
  std::function<void(const Kest_Image*)> check;
};

TEST(Varian, ProcparParameters) {
  // Builds one complete entry holding a single quoted text: the definition line, the value line
  // with its count of 1, and the closing "0" line. Two results can be joined to make a file with
  // two entries, which the position and "first text kept" cases do.
  auto text = [](const char* name, const std::string& value) {
    return Varian_Procpar({{std::string(name) + " 2 2 0 0 0 2 1 8 1 64", "1 \"" + value + "\"", "0"}});
  };
  // A scan time is a sum over its parts: "2m:30s" is 2 x 60 + 30 = 150 seconds. A part without a
  // unit adds nothing, so "1h:20:5s" is 3600 + 5 = 3605. In the last case the file ends where the
  // value line should be; that sets nothing and is still a successful read.
  const Parameter_Case cases[] = {
      {"male", text("gender", "male"), [](const Kest_Image* r) { EXPECT_EQ(r->g3.patient_sex, 'M'); }},
      {"only a lower-case first letter counts", text("gender", "Female"),
       [](const Kest_Image* r) { EXPECT_EQ(r->g3.patient_sex, 'O'); }},
      {"female", text("gender", "female"), [](const Kest_Image* r) { EXPECT_EQ(r->g3.patient_sex, 'F'); }},
      {"minutes and seconds", text("scantime", "2m:30s"),
       [](const Kest_Image* r) { EXPECT_FLOAT_EQ(r->g4.scan_time, 150.0f); }},
      {"hours, and a part without unit", text("scantime", "1h:20:5s"),
       [](const Kest_Image* r) { EXPECT_FLOAT_EQ(r->g4.scan_time, 3605.0f); }},
      {"sagittal", text("orient", "sag90"), [](const Kest_Image* r) { EXPECT_EQ(r->image_type, 2); }},
      {"oblique", text("orient", "oblique"), [](const Kest_Image* r) { EXPECT_EQ(r->image_type, 8); }},
      {"feet first, prone", text("position1", "feet first") + text("position2", "prone"),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g3.patient_entry, 32);
         EXPECT_EQ(r->g3.patient_posture, 2);
       }},
      {"the first text kept", text("console", "inova") + text("console", "vnmrs"),
       [](const Kest_Image* r) { EXPECT_STREQ(r->g4.model, "inova"); }},
      {"a run time without its time", text("time_run", "20070315"),
       [](const Kest_Image* r) { EXPECT_EQ(r->g1.image_time.hour, 0); }},
      {"an empty value sets nothing", text("anatomy", ""),
       [](const Kest_Image* r) { EXPECT_EQ(r->g4.anatomical_location, nullptr); }},
      {"an entry cut after its definition", "anatomy 2 2 0 0 0 2 1 8 1 64",
       [](const Kest_Image* r) { EXPECT_EQ(r->g4.anatomical_location, nullptr); }},
  };
  for (const Parameter_Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    Reader_Input input(nullptr, "test");
    ASSERT_TRUE(input.Open_File(dir.write("procpar", c.file)));
    // The parser is called directly on a record of zeros. A null text or an hour of 0 in a check
    // therefore means that the parameter wrote nothing there.
    auto* r = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Varian_Read_Procpar(nullptr, "procpar", input, r, Varian_Rules{}), 1);
    c.check(r);
    // Freed only after the check, which compares texts that hang off the record.
    Kest_Image_Header_Free(nullptr, r);
  }
}

TEST(Varian, ProcparLineTooLongFails) {
  testkit::Temp_Dir dir;
  Reader_Input input(nullptr, "test");
  // The value line is over 3000 characters long. Unlike a text of 100 characters, which is cut
  // while reading goes on, a line this long makes the whole parameter file fail with 0.
  ASSERT_TRUE(input.Open_File(dir.write("procpar", "name 2 2\n1 \"" + std::string(3000, 'a') + "\"\n0\n")));
  auto* r = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  testkit::Capture_Sink sink;
  EXPECT_EQ(Varian_Read_Procpar(nullptr, "procpar", input, r, Varian_Rules{}), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "line too long in header"));
  Kest_Image_Header_Free(nullptr, r);
}

// The site's rules map: header statements and parameters into the
// registers, the second folder's file naming a slot again.
class Varian_Rules_Map : public ::testing::Test {
 protected:
  // The registers and both folder paths are global to the process. The paths are copied into
  // strings, since the old pointers need not stay valid once a test sets new paths; a null path is
  // remembered as an empty string.
  void SetUp() override {
    saved_inst_ = Inst_Path != nullptr ? Inst_Path : "";
    saved_app_ = Application_Path != nullptr ? Application_Path : "";
    // Clears what earlier reads left, so that a value found in a register after the test's read
    // was put there by it.
    for (int i = 0; i < Rules_Register_Count; ++i) {
      Rules_Int_Register[i] = 0;
      Rules_Float_Register[i] = 0.0f;
      (void)Rules_Text_Store(&Rules_String_Register[i], nullptr);
    }
  }
  // Puts the folder paths back, an empty saved string becoming null again. The test's temp folders
  // are already gone by now, so paths left as they were would point later reads at folders that no
  // longer exist.
  void TearDown() override {
    (void)Inst_Path_Set(saved_inst_.empty() ? nullptr : saved_inst_.c_str());
    (void)Application_Path_Set(saved_app_.empty() ? nullptr : saved_app_.c_str());
    for (int i = 0; i < Rules_Register_Count; ++i) (void)Rules_Text_Store(&Rules_String_Register[i], nullptr);
  }
  std::string saved_inst_, saved_app_;
};

TEST_F(Varian_Rules_Map, FillsTheRegisters) {
  testkit::Temp_Dir inst, app, data;
  // The lines cover the accepted spellings: "=" or ":", blanks or a tab around them, either case,
  // a quoted name, a trailing ";" comment and a slot number without the underscore. The last two
  // lines are wrong and must only warn.
  inst.write("Varian_rules.txt",
             "# site keys\n"
             "INT_1 = slices\n"
             "float_2\t:TE   ; echo time\n"
             "STRING_3=sequence\n"
             "STRING_4 : \"console\"\n"
             "int5 = age\n"
             "INT_6 = nothing_here\n"
             "INT_7 =\n"
             "COLOUR_1 = red\n");
  // Names slot 6 again. The first file gives it a key that no header states, so the 3 checked
  // below can come only from this line replacing that one.
  app.write("Varian_rules.txt", "INT_6 = echo_no\n");
  // Both paths have to be set before the read, as the rules files are looked up there and not
  // beside the image.
  ASSERT_EQ(Inst_Path_Set(inst.dir().c_str()), 1);
  ASSERT_EQ(Application_Path_Set(app.dir().c_str()), 1);
  data.write("procpar", Varian_Procpar({{"console 2 2 0 0 0 2 1 8 1 64", "1 \"inova\"", "0"},
                                        {"age 1 1 0 0 0 2 1 8 1 64", "1 57", "0"}}));
  const std::string image = data.write(
      "r.fdf", Small_Fdf("int    slices = 12;\nfloat  TE = 12.5;\nchar  *sequence = \"gems\";\nint    echo_no = 3;\n"));
  testkit::Capture_Sink sink;
  int age = 0;
  EXPECT_TRUE(Read_With(image, [&](const Kest_Image* r) { age = r->g3.patient_age_years; }).header);
  EXPECT_EQ(Rules_Int_Register[1], 12);
  EXPECT_FLOAT_EQ(Rules_Float_Register[2], 12.5f);
  ASSERT_NE(Rules_String_Register[3], nullptr);
  EXPECT_STREQ(Rules_String_Register[3], " \"gems\";");  // the statement's value as it stands
  ASSERT_NE(Rules_String_Register[4], nullptr);
  EXPECT_STREQ(Rules_String_Register[4], "inova");  // a parameter's first value, unquoted
  EXPECT_EQ(Rules_Int_Register[5], 57);
  EXPECT_EQ(age, 57);  // a mapped parameter the reader knows keeps both effects
  EXPECT_EQ(Rules_Int_Register[6], 3);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "line[8]: Error getting info from line \"INT_7 =\""));
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "line[9]: invalid variable in line \"COLOUR_1 = red\""));
}

// Header statements one at a time (a 2 x 2 image after them).
struct Statement_Case {
  const char* why;
  std::string statements;
  std::function<void(const Kest_Image*)> check;
};

TEST(Varian, HeaderStatements) {
  // Lengths come out in millimetres: a third span of 0.5 with two axes in cm gives 5.0. The path
  // in `file` loses its folders and its extension, leaving "passwd", and a text without a closing
  // quote ends at the first blank, leaving "never".
  const Statement_Case cases[] = {
      {"\"short int\" is read as 32-bit integers", "char  *storage = \"short int\";\n",
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g2.pix_store, 32);
         EXPECT_EQ(r->g2.pix_type, Image_Data_Int);
       }},
      {"integers of 16 bits are 16-bit samples", "char  *storage = \"integer\";\nfloat  bits = 16;\n",
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g2.pix_store, 16);
         EXPECT_EQ(r->g2.pix_type, Image_Data_Short);
       }},
      {"unsigned 16-bit", "char  *storage = \"unsigned short\";\n",
       [](const Kest_Image* r) {
         // The fixed part has already said 8 bits, so the width of 16 comes from the later storage
         // statement.
         EXPECT_EQ(r->g2.pix_store, 16);
         EXPECT_EQ(r->g2.pix_signed, 0);
       }},
      {"a storage statement after bigendian = 0 takes the samples most significant byte first",
       "int    bigendian = 0;\nchar  *storage = \"short\";\n",
       [](const Kest_Image* r) { EXPECT_EQ(r->g2.pix_swap, 1); }},
      {"bigendian = 0 after the storage", "char  *storage = \"short\";\nint    bigendian = 0;\n",
       [](const Kest_Image* r) { EXPECT_EQ(r->g2.pix_swap, 0); }},
      {"cm and cm set the slice unit too", "char  *abscissa[] = {\"cm\", \"cm\"};\nfloat  span[] = {1, 2, 0.5};\n",
       [](const Kest_Image* r) { EXPECT_FLOAT_EQ(r->g1.fov.z, 5.0f); }},
      {"extents in a unit never named stay unset", "float  span[] = {1, 2, 3};\nfloat  roi[] = {1, 2, 3};\n",
       [](const Kest_Image* r) {
         // Without an abscissa the numbers have no known scale, so the fields must keep Kest_Unset
         // rather than a bare 1 or 3.
         EXPECT_FLOAT_EQ(r->g1.fov.x, Kest_Unset);
         EXPECT_FLOAT_EQ(r->g1.fov.z, Kest_Unset);
         EXPECT_FLOAT_EQ(r->g1.thick.z, Kest_Unset);
       }},
      {"inches", "char  *abscissa[] = {\"in\", \"mm\"};\nfloat  span[] = {1, 2};\n",
       [](const Kest_Image* r) {
         // Each axis takes its own unit: x is 1 inch and y is 2 mm. EXPECT_FLOAT_EQ is tight
         // enough to tell the factor 25.3998 from 25.4.
         EXPECT_FLOAT_EQ(r->g1.fov.x, 25.3998f);
         EXPECT_FLOAT_EQ(r->g1.fov.y, 2.0f);
       }},
      {"feet first and prone turn the rows and columns",
       "char  *position1 = \"feet first\";\nchar  *position2 = \"prone\";\n"
       "float  orientation[] = {1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0};\n",
       [](const Kest_Image* r) {
         EXPECT_FLOAT_EQ(r->g1.orient_h.x, 1.0f);  // x negated twice
         EXPECT_FLOAT_EQ(r->g1.orient_v.y, 1.0f);
       }},
      {"on the left side", "char  *position2 = \"left decubitus\";\n"
       "float  orientation[] = {1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0};\n",
       [](const Kest_Image* r) {
         // Lying on the left side exchanges x and y and turns their signs: the row direction (1,
         // 0, 0) gets y = -1 and the column direction (0, 1, 0) gets x = -1.
         EXPECT_FLOAT_EQ(r->g1.orient_h.x, 0.0f);
         EXPECT_FLOAT_EQ(r->g1.orient_h.y, -1.0f);
         EXPECT_FLOAT_EQ(r->g1.orient_v.x, -1.0f);
       }},
      {"an origin without a location", "char  *abscissa[] = {\"cm\", \"cm\"};\nfloat  span[] = {2, 2};\n"
       "float  origin[] = {1, 1};\nfloat  orientation[] = {1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0};\n",
       [](const Kest_Image* r) {
         EXPECT_FLOAT_EQ(r->g1.org.x, -10.0f);
         EXPECT_FLOAT_EQ(r->g1.org.y, 10.0f);
       }},
      {"the file name only names the patient", "char  *file = \"../../etc/passwd.fid\";\n",
       [](const Kest_Image* r) { EXPECT_STREQ(r->g3.patient_name.family, "passwd"); }},
      {"nested braces and an unclosed text are only values",
       "float  span[] = {{1, {2}};\nchar  *sequence = \"never closed;\n",
       [](const Kest_Image* r) { EXPECT_STREQ(r->g4.mr.pulse_seq, "never"); }},
  };
  for (const Statement_Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    bool seen = false;
    // The storage of the case comes after the 8-bit one of the small file.
    const auto a = Read_With(dir.write("s.fdf", Small_Fdf(c.statements)), [&](const Kest_Image* r) {
      seen = true;
      c.check(r);
    });
    (void)a;
    // Whether the whole read succeeded is ignored, because the four sample bytes are too few for
    // the cases with wider samples. What counts is that the header was read and the callback ran.
    EXPECT_TRUE(seen);
  }
}

// Damaged sizes never make the reader take room the file does not hold.
TEST(Varian, SizesBeyondTheFileAreRefused) {
  // At four bytes a sample the first case asks for 864 TB and the second for 14.4 GB, with four
  // bytes in the file. The third is small, but its 3 bits do not make whole bytes. Varian_Fdf is
  // called directly, so no valid 2 x 2 size comes first.
  const std::string cases[] = {
      "float  rank = 3;\nchar  *storage = \"float\";\nfloat  matrix[] = {60000, 60000, 60000};\n",
      "char  *storage = \"float\";\nfloat  matrix[] = {60000, 60000};\n",
      "float  rank = 3;\nchar  *storage = \"char\";\nfloat  bits = 3;\nfloat  matrix[] = {2, 2, 1};\n",
  };
  for (const std::string& statements : cases) {
    SCOPED_TRACE(statements);
    testkit::Temp_Dir dir;
    testkit::Capture_Sink sink;
    const auto a = reader_road::Read(0, dir.write("big.fdf", Varian_Fdf(statements, Nul(), "abcd")).c_str());
    // Holds for either kind of refusal: a header that fails gives no records to loop over, and one
    // that passes must report no pixels.
    for (const auto& rec : a.records) EXPECT_EQ(rec.pixels, 0);
  }
}

}  // namespace

namespace {

// Headers that end badly: the read fails saying why, and reads no pixels.
TEST(Varian, HeadersThatEndBadly) {
  struct Case {
    const char* why;
    std::string bytes;
    const char* says;
  };
  // The statements are in order, so the failure can come only from what follows the form feed,
  // where the zero byte is missing.
  const std::string statements = "char  *storage = \"char\";\nfloat  matrix[] = {2, 2};\n";
  const Case cases[] = {
      {"the file ends at the form feed", Varian_Fdf(statements, "", ""), "End of File while reading: (0 /vs/ 1)"},
      {"the file ends in the blanks after it", Varian_Fdf(statements, "\n  \n", ""),
       "End of File while reading: (0 /vs/ 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    testkit::Capture_Sink sink;
    EXPECT_FALSE(reader_road::Read(0, dir.write("end.fdf", c.bytes).c_str()).header);
    EXPECT_TRUE(sink.contains(Level_Warning, c.says));
  }
}

}  // namespace
